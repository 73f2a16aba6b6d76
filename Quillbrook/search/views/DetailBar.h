#pragma once

#include <QWidget>

class QLabel;

namespace qb {

class ElidedLabel;
class SearchController;
class SymbolButton;

// The bar over the footer naming the selected row: icon, name, its folder ("~" for the home
// folder), the controller's detail line, and buttons to reveal it, copy its path and open or
// enter it. Hidden, with the divider above it, while nothing is selected.
class DetailBar final : public QWidget
{
    Q_OBJECT
public:
    explicit DetailBar(SearchController &controller, QWidget *parent = nullptr);

    ElidedLabel *nameLabel() const { return m_name; }
    ElidedLabel *pathLabel() const { return m_path; }
    QLabel *detailLabel() const { return m_detail; }
    SymbolButton *revealButton() const { return m_reveal; }
    SymbolButton *copyButton() const { return m_copy; }
    SymbolButton *openButton() const { return m_open; }
    // Shown while a row is selected; the popup view shows the divider with it.
    bool hasItem() const { return m_hasItem; }

signals:
    void hasItemChanged(bool hasItem);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    SearchController &m_controller;
    QLabel *m_icon;
    ElidedLabel *m_name;
    ElidedLabel *m_path;
    QLabel *m_detail;
    SymbolButton *m_reveal;
    SymbolButton *m_copy;
    SymbolButton *m_open;
    bool m_hasItem = false;
};

} // namespace qb
