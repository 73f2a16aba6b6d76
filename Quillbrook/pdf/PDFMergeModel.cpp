#include "PDFMergeModel.h"

#include "Loc.h"
#include "Runtime.h"
#include "WorkerPool.h"

namespace qb {

PDFMergeModel::PDFMergeModel(QObject *parent)
    : QObject(parent)
    , m_selection(m_document.pageList())
    , m_estimator(m_document)
    , m_saver(m_document, m_selection)
    , m_thumbnails(m_document)
{
    m_document.pageList().setSelection(&m_selection);
    connect(&m_document, &PDFMergeDocument::edited, this, &PDFMergeModel::schedulePreview);
    connect(&m_saver, &PDFMergeSaver::messageRequested, this, &PDFMergeModel::showMessage);
    connect(&m_thumbnails, &PDFPageThumbnails::thumbnailReady, this, &PDFMergeModel::thumbnailReady);
    connect(&m_previewBuilder, &MergedPreviewBuilder::ready, this, &PDFMergeModel::previewReady);
    // A message shown is made again in the new language.
    connect(&Loc::shared(), &Loc::languageChanged, this, [this] {
        if (m_message)
            emit messageChanged();
    });
}

PDFMergeModel::~PDFMergeModel() = default;

void PDFMergeModel::setPanels(PDFMergePanels *panels)
{
    m_panels = panels;
    m_saver.setPanels(panels);
}

// Setters: each signals only a real change.

void PDFMergeModel::setPreviewPage(int page)
{
    if (m_previewPage != page) {
        m_previewPage = page;
        emit previewPageChanged();
    }
}

void PDFMergeModel::setThumbSize(double size)
{
    if (m_thumbSize != size) {
        m_thumbSize = size;
        emit thumbSizeChanged();
    }
}

void PDFMergeModel::setDraggingID(const QUuid &id)
{
    if (m_draggingID != id) {
        m_draggingID = id;
        emit draggingIDChanged();
    }
}

void PDFMergeModel::setPreviewZoom(std::optional<double> zoom)
{
    if (m_previewZoom != zoom) {
        m_previewZoom = zoom;
        emit previewZoomChanged();
    }
}

void PDFMergeModel::setPreviewScale(double scale)
{
    if (m_previewScale != scale) {
        m_previewScale = scale;
        emit previewScaleChanged();
    }
}

std::optional<QString> PDFMergeModel::message() const
{
    return m_message ? std::optional(m_message->text()) : std::nullopt;
}

void PDFMergeModel::setMessage(const std::optional<LiveText> &text, MergeMessageKind kind)
{
    const std::optional<QString> before = message();
    const MergeMessageKind kindBefore = m_messageKind;
    m_message = text;
    m_messageKind = kind;
    if (message() != before || m_messageKind != kindBefore)
        emit messageChanged();
}

// Preview.

void PDFMergeModel::schedulePreview()
{
    m_previewWork.start(scheduler(), previewDelay, this, [this] { refreshPreview(); });
}

void PDFMergeModel::refreshPreview()
{
    const qsizetype count = m_document.pages().size();
    m_estimator.schedule();
    if (count == 0) {
        m_previewBuilder.cancel();
        m_preview = {};
        emit previewChanged();
    } else {
        m_previewBuilder.request(m_document.sources(), m_document.pages());
    }
    if (m_previewPage >= count)
        setPreviewPage(int(std::max<qsizetype>(0, count - 1)));
}

void PDFMergeModel::previewReady(const MergedPreview &preview)
{
    m_preview = preview;
    emit previewChanged();
    m_estimator.measure(preview);
}

// Messages.

void PDFMergeModel::showMessage(const LiveText &text, MergeMessageKind kind)
{
    setMessage(text, kind);
    // Not cancelled by a newer message: each timer clears only its own text, as it reads now.
    scheduler().after(messageDuration, this, [this, text] {
        if (message() == text.text())
            setMessage(std::nullopt);
    });
}

// Zoom steps of the preview.

void PDFMergeModel::zoomIn()
{
    setPreviewZoom(std::clamp(m_previewScale * 1.25, 0.1, 6.0));
}

void PDFMergeModel::zoomOut()
{
    setPreviewZoom(std::clamp(m_previewScale / 1.25, 0.1, 6.0));
}

// Closing a merge of thousands of pages frees its files' parsed objects, which takes tens of
// milliseconds; the GUI thread only hands them over.
void PDFMergeModel::releaseInBackground()
{
    struct Released {
        PDFMergeContents contents;
        ThumbnailCache thumbnails;
        MergedPreview preview;
    };
    // Those holding second references let go first, so the handed-over ones are the last here.
    m_previewBuilder.cancel();
    m_estimator.cancel();
    auto released = std::make_shared<Released>();
    released->contents = m_document.takeContents();
    m_previewWork.cancel();
    released->thumbnails = m_thumbnails.takeAll();
    released->preview = std::exchange(m_preview, {});
    emit previewChanged();
    // Freed in the job itself, whatever becomes of the job afterwards.
    runInBackground([released = std::move(released)]() mutable { released.reset(); });
}

} // namespace qb

#include "moc_PDFMergeModel.cpp"
