#pragma once

#include "SearchKeyTable.h"

#include <QWidget>
#include <functional>

class QLineEdit;

namespace qb {

class DetailBar;
class HeaderRow;
class IndexManager;
class IndexSettings;
class IndexingRow;
class ResultArea;
class ResultListModel;
class SearchController;
class SearchFieldRow;
class SearchFooter;

// The whole content of the quick-search panel: search row, header row, indexing row, result
// area, detail bar and footer, on the panel's rounded translucent background. It keeps no model:
// it shows the controller, the index and the indexed folders, and turns keys typed into its
// field into the controller's operations, each run on the next turn of the event loop.
class SearchPopupView final : public QWidget
{
    Q_OBJECT
public:
    static constexpr qreal kCornerRadius = 20;
    SearchPopupView(SearchController &controller, IndexManager &index, IndexSettings &roots, QWidget *parent = nullptr);
    ~SearchPopupView() override;

    // Opens the settings window on the quick-search pane.
    void setOpenIndexSettings(std::function<void()> open);

    // A key pressed in the field: true when handled (the field does not see it).
    bool handleKey(int key, Qt::KeyboardModifiers modifiers);
    // The field accepted Return itself: opens the selection unless a handled Return just did.
    void submit();
    void focusField();

    QLineEdit *field() const;
    SearchFieldRow *searchRow() const { return m_searchRow; }
    HeaderRow *headerRow() const { return m_header; }
    IndexingRow *indexingRow() const { return m_indexing; }
    ResultArea *resultArea() const { return m_results; }
    DetailBar *detailBar() const { return m_detail; }
    SearchFooter *footer() const { return m_footer; }
    ResultListModel *model() const { return m_model; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void run(SearchKeyAction action);
    void followQuery();

    SearchController &m_controller;
    ResultListModel *m_model;
    SearchFieldRow *m_searchRow;
    HeaderRow *m_header;
    IndexingRow *m_indexing;
    ResultArea *m_results;
    QWidget *m_detailDivider;
    DetailBar *m_detail;
    SearchFooter *m_footer;
    bool m_fieldFocused = false;
    Uptime m_lastKeyReturn = kDistantPast;
};

} // namespace qb
