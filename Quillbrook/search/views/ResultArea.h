#pragma once

#include "SearchViewTexts.h"

#include <QMenu>
#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;
class QListView;

class QPushButton;
class QStackedLayout;

namespace qb {

class IndexManager;
class IndexSettings;
class ResultListModel;
class SearchController;
class SpinnerView;

// The middle of the quick-search panel: the rows of the controller, kept scrolled to the
// selection, or, without rows, one centred message saying why (loading, nothing found, an empty
// folder, or the prompt to type with the index's size or a way to add folders).
class ResultArea final : public QWidget
{
    Q_OBJECT
public:
    ResultArea(SearchController &controller, ResultListModel &model, IndexManager &index, IndexSettings &roots,
               QWidget *parent = nullptr);

    // Opens the settings on the quick-search pane (the "add folders" button).
    std::function<void()> openIndexSettings;

    QListView *list() const { return m_list; }
    bool showsList() const;
    SearchViewTexts::StatusMessage message() const { return m_message; }
    QPushButton *addFoldersButton() const { return m_addButton; }

    // Selects the row, then runs `action` after it (both on the next turns of the event loop).
    void selectRow(const QModelIndex &index, void (SearchController::*action)() = nullptr);
    void selectRow(const QString &id, void (SearchController::*action)() = nullptr);
    // Open (or enter), reveal, then after a divider copy the path.
    void showRowMenu(const QModelIndex &index, const QPoint &globalPos);
    QMenu *rowMenu() const { return m_menu; }

private:
    void refresh();
    void scrollToSelection();

    SearchController &m_controller;
    ResultListModel &m_model;
    IndexManager &m_index;
    IndexSettings &m_roots;
    QStackedLayout *m_stack;
    QListView *m_list;
    QWidget *m_status;
    SpinnerView *m_spinner;
    QLabel *m_symbol;
    QLabel *m_title;
    QLabel *m_hint;
    QPushButton *m_addButton;
    SearchViewTexts::StatusMessage m_message;
    QPointer<QMenu> m_menu;
};

} // namespace qb
