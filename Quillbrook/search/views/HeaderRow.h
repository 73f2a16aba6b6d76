#pragma once

#include <QWidget>

class QLabel;

namespace qb {

class Breadcrumb;
class IndexManager;
class SearchController;
class SymbolButton;

// The row under the search field: the parent button, where the panel looks (the breadcrumb of
// the listed folder, the index with its size, or that the folder is still being found), then for
// a listed folder its count and the button opening it in the file manager.
class HeaderRow final : public QWidget
{
    Q_OBJECT
public:
    HeaderRow(SearchController &controller, IndexManager &index, QWidget *parent = nullptr);

    SymbolButton *parentButton() const { return m_parent; }
    Breadcrumb *breadcrumb() const { return m_breadcrumb; }
    QLabel *locationLabel() const { return m_location; }
    QLabel *countLabel() const { return m_count; }
    SymbolButton *folderButton() const { return m_openFolder; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    SearchController &m_controller;
    IndexManager &m_index;
    SymbolButton *m_parent;
    QLabel *m_globalSymbol;
    QLabel *m_location;
    Breadcrumb *m_breadcrumb;
    QLabel *m_count;
    SymbolButton *m_openFolder;
};

// Shown while the index is built and the panel searches the whole index: a spinner and the
// index's progress text.
class IndexingRow final : public QWidget
{
    Q_OBJECT
public:
    IndexingRow(SearchController &controller, IndexManager &index, QWidget *parent = nullptr);
    QLabel *progressLabel() const { return m_progress; }

private:
    void refresh();

    SearchController &m_controller;
    IndexManager &m_index;
    QLabel *m_progress;
};

} // namespace qb
