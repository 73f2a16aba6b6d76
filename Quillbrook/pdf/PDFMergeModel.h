#pragma once

#include "LiveText.h"
#include "MergedPreviewBuilder.h"
#include "PDFMergeDocument.h"
#include "PDFMergeSaver.h"
#include "PDFPageSelection.h"
#include "PDFPageThumbnails.h"
#include "PDFSizeEstimator.h"
#include "Scheduler.h"

#include <QObject>
#include <optional>

namespace qb {

class PDFMergePanels;

// One PDF merge window's model. It holds the parts the views observe: the document with its
// undo history (sources, page slots as a list model), the page selection, the size estimator
// and the saver; and the state of the window itself: the debounced preview (built and written on
// the worker pool), the preview page
// and zoom, the thumbnail size, the page being dragged and the timed message line. Its
// operations join the parts: page operations default to the selection, adding files names the
// output. GUI thread only.
class PDFMergeModel final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PDFMergeModel)
    Q_PROPERTY(int previewPage READ previewPage WRITE setPreviewPage NOTIFY previewPageChanged)
    Q_PROPERTY(double thumbSize READ thumbSize WRITE setThumbSize NOTIFY thumbSizeChanged)
    Q_PROPERTY(double previewScale READ previewScale WRITE setPreviewScale NOTIFY previewScaleChanged)

public:
    static constexpr Seconds previewDelay = 250ms;
    static constexpr Seconds messageDuration = 6s;

    explicit PDFMergeModel(QObject *parent = nullptr);
    ~PDFMergeModel() override;

    // The parts.
    PDFMergeDocument &document() { return m_document; }
    const PDFMergeDocument &document() const { return m_document; }
    PDFPageListModel &pageList() { return m_document.pageList(); }
    const PDFPageListModel &pageList() const { return m_document.pageList(); }
    PDFPageSelection &selection() { return m_selection; }
    const PDFPageSelection &selection() const { return m_selection; }
    PDFSizeEstimator &estimator() { return m_estimator; }
    const PDFSizeEstimator &estimator() const { return m_estimator; }
    PDFMergeSaver &saver() { return m_saver; }
    const PDFMergeSaver &saver() const { return m_saver; }

    // The window's own state.
    // The newest preview built; null when there are no pages.
    const MergedPreview &preview() const { return m_preview; }
    // True while a preview of newer pages is being built.
    bool previewPending() const { return m_previewBuilder.isPending(); }
    int previewPage() const { return m_previewPage; }
    void setPreviewPage(int page);
    double thumbSize() const { return m_thumbSize; }
    void setThumbSize(double size);
    // Made when read, so it reads in the interface language of that moment.
    std::optional<QString> message() const;
    MergeMessageKind messageKind() const { return m_messageKind; }
    QUuid draggingID() const { return m_draggingID; } // null when no page is dragged
    void setDraggingID(const QUuid &id);
    std::optional<double> previewZoom() const { return m_previewZoom; }
    void setPreviewZoom(std::optional<double> zoom);
    double previewScale() const { return m_previewScale; }
    void setPreviewScale(double scale);

    // The open and save panels and the file manager; not owned. Without them the panel
    // operations do nothing.
    void setPanels(PDFMergePanels *panels);

    // Adding files; messages.
    void addURLs(const QStringList &paths);
    void presentOpenPanel();
    // Shows an input file selected in the file manager; the merge is left as it is.
    void revealSource(const QUuid &id);
    // Cleared after messageDuration unless replaced.
    void showMessage(const LiveText &text, MergeMessageKind kind = MergeMessageKind::notice);

    // Page operations; leaving `ids` out means the selection.
    void clickPage(const QUuid &id, ClickModifiers modifiers); // also shows the page
    void rotatePages(int degrees, const std::optional<QSet<QUuid>> &ids = std::nullopt); // all when none selected
    void duplicatePages(const std::optional<QSet<QUuid>> &ids = std::nullopt); // selects the copies
    void deletePages(const std::optional<QSet<QUuid>> &ids = std::nullopt);
    void insertBlankPage(); // after the last selected page, else at the end; selects it
    void reverseOrder(); // the selected pages, all when none selected
    void moveSelected(bool toStart);
    void moveDraggedPages(const QUuid &target = {}); // null target: the end; ends the drag
    void clearAll();

    // The preview follows the pages after previewDelay, built in the background: previewChanged()
    // follows once it is ready. The estimates follow the preview.
    void schedulePreview();
    void refreshPreview();
    // The slot's thumbnail from the cache; a missing one is drawn in the background and
    // thumbnailReady() follows.
    QImage thumbnail(const MergePage &page) { return m_thumbnails.thumbnail(page); }
    bool thumbnailPending(const MergePage &page) const { return m_thumbnails.isPending(page); }
    // Why a source page shows no image; empty otherwise.
    QString thumbnailProblem(const MergePage &page) const { return m_thumbnails.problem(page); }

    // Preview zoom steps.
    void zoomIn();
    void zoomOut();

    // For a model whose window is closing: hands what is slow to free (the sources, the undo
    // steps that share them, the thumbnails and the preview) to the worker pool, which lets them
    // go, and stops the preview and the estimate. The model is left empty; a save under way
    // still finishes.
    void releaseInBackground();

signals:
    void previewChanged();
    void previewPageChanged();
    void thumbSizeChanged();
    void messageChanged();
    void draggingIDChanged();
    void previewZoomChanged();
    void previewScaleChanged();
    void thumbnailReady(const QString &key);

private:
    void setMessage(const std::optional<LiveText> &text, MergeMessageKind kind = MergeMessageKind::notice);
    void previewReady(const MergedPreview &preview);

    PDFMergeDocument m_document;
    PDFPageSelection m_selection;
    PDFSizeEstimator m_estimator;
    PDFMergeSaver m_saver;
    PDFPageThumbnails m_thumbnails;
    PDFMergePanels *m_panels = nullptr;
    MergedPreviewBuilder m_previewBuilder;
    MergedPreview m_preview;
    int m_previewPage = 0;
    double m_thumbSize = 130;
    std::optional<LiveText> m_message;
    MergeMessageKind m_messageKind = MergeMessageKind::notice;
    QUuid m_draggingID;
    std::optional<double> m_previewZoom;
    double m_previewScale = 1.0;
    ScheduledTask m_previewWork;
};

} // namespace qb
