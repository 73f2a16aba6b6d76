#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <memory>

class QWidget;

namespace qb {

class DesktopMergePanels;
class PDFMergeModel;
class PDFMergeView;

// Owns the one PDF merge window and its model: `show` builds both when there is no window
// (every reopened window starts empty), adds the given files and raises the window. Closing the
// window releases the window, the model and their memory on the next turn.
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

signals:
    void windowReleased();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void makeWindow();
    void releaseWindow();

    QPointer<QWidget> m_window;
    std::unique_ptr<PDFMergeModel> m_model;
    std::unique_ptr<DesktopMergePanels> m_panels;
};

} // namespace qb
