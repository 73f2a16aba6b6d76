#pragma once

#include <QWidget>

class QLabel;
class QStackedWidget;

namespace qb {

class PDFMergeModel;
class PageGridView;
class PageToolbar;

// The centre column of the merge window: the page toolbar, the page grid (or a drop hint when
// there are no pages) and a status bar with the page and selection counts and the activity:
// the busy text while a save runs, else the message (its symbol and colour say its kind), else
// a hint.
class PageGridPane final : public QWidget
{
    Q_OBJECT
public:
    explicit PageGridPane(PDFMergeModel &model, QWidget *parent = nullptr);
    PageGridView *grid() const { return m_grid; }
    PageToolbar *toolbar() const { return m_toolbar; }
    bool showsDropHint() const;
    QString pageCountText() const;
    QString selectionText() const; // empty when hidden
    QString activityText() const;

private:
    void refreshStatus();

    PDFMergeModel &m_model;
    PageToolbar *m_toolbar = nullptr;
    PageGridView *m_grid = nullptr;
    QStackedWidget *m_stack = nullptr;
    QLabel *m_count = nullptr;
    QLabel *m_selection = nullptr;
    QLabel *m_busy = nullptr;
    QLabel *m_activityIcon = nullptr;
    QLabel *m_activity = nullptr; // cut in its middle to fit
};

} // namespace qb
