#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

#include "MergeMessageKind.h"

class QWidget;

namespace qb {

class DesktopMergePanels;
class PDFMergeModel;
class PDFMergeView;

// Owns the one PDF merge window and its model: `show` builds both when there is no window
// (every reopened window starts empty), adds the given files and raises the window. Closing the
// window releases the window and the model on the next turn, hands what the model held to the
// worker pool to be freed, and relieves memory.
class PDFMergeWindowController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PDFMergeWindowController)
public:
    static PDFMergeWindowController &shared();
    explicit PDFMergeWindowController(QObject *parent = nullptr);
    ~PDFMergeWindowController() override;

    void show(const QStringList &paths = {});
    QWidget *window() const { return m_window; }
    PDFMergeModel *model() const { return m_model.get(); }
    PDFMergeView *view() const;

    // Where the outcome of a save still running when its window closed is told (the program's
    // result panel); without one it is dropped.
    using ClosedWindowReport = std::function<void(const QString &text, MergeMessageKind kind)>;
    void setClosedWindowReport(ClosedWindowReport report) { m_closedReport = std::move(report); }

signals:
    void windowReleased();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void makeWindow();
    void rebuildView();
    void releaseWindow();
    void finishSaveOf(std::unique_ptr<PDFMergeModel> model, std::unique_ptr<DesktopMergePanels> panels);

    QPointer<QWidget> m_window;
    std::unique_ptr<PDFMergeModel> m_model;
    std::unique_ptr<DesktopMergePanels> m_panels;
    ClosedWindowReport m_closedReport;
    QMetaObject::Connection m_closedSaveReport; // a save's outcome, once its window is closing
};

} // namespace qb
