#include "PDFMergeModel.h"

#include "EstimateGate.h"
#include "Loc.h"
#include "MergedDocumentBuilder.h"
#include "Runtime.h"
#include "SourcePalette.h"

#include <QPointer>

namespace qb {

PDFMergeModel::PDFMergeModel(QObject *parent)
    : QObject(parent)
    , m_outputName(localized(QStringLiteral("Hợp nhất")))
    , m_estimateGate(std::make_shared<EstimateGate>())
{
}

PDFMergeModel::~PDFMergeModel()
{
    m_estimateGate->alive = false;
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

void PDFMergeModel::setCompression(PDFCompressLevel level)
{
    if (m_compression != level) {
        m_compression = level;
        emit compressionChanged();
    }
}

void PDFMergeModel::setOutputName(const QString &name)
{
    if (m_outputName != name) {
        m_outputName = name;
        emit outputNameChanged();
    }
}

void PDFMergeModel::setOpenAfterSave(bool on)
{
    if (m_openAfterSave != on) {
        m_openAfterSave = on;
        emit openAfterSaveChanged();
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

void PDFMergeModel::setSources(const QList<MergeSource> &sources)
{
    m_sources = sources;
    emit sourcesChanged();
}

void PDFMergeModel::setPages(const QList<MergePage> &pages)
{
    m_pages = pages;
    emit pagesChanged();
}

void PDFMergeModel::setSelected(const QSet<QUuid> &selected)
{
    if (m_selected != selected) {
        m_selected = selected;
        emit selectedChanged();
    }
}

void PDFMergeModel::setBusyText(const std::optional<QString> &text)
{
    if (m_busyText != text) {
        m_busyText = text;
        emit busyTextChanged();
    }
}

void PDFMergeModel::setMessage(const std::optional<QString> &text)
{
    if (m_message != text) {
        m_message = text;
        emit messageChanged();
    }
}

void PDFMergeModel::setEstimating(bool on)
{
    if (m_estimating != on) {
        m_estimating = on;
        emit estimatingChanged();
    }
}

void PDFMergeModel::setEstimates(const QMap<PDFCompressLevel, qint64> &estimates,
                                 std::optional<bool> approx)
{
    if (m_estimates != estimates) {
        m_estimates = estimates;
        emit estimatesChanged();
    }
    if (approx && m_estimateApprox != *approx) {
        m_estimateApprox = *approx;
        emit estimateApproxChanged();
    }
}

// Queries.

const MergeSource *PDFMergeModel::source(const QUuid &id) const
{
    if (id.isNull())
        return nullptr;
    for (const MergeSource &s : m_sources)
        if (s.id == id)
            return &s;
    return nullptr;
}

int PDFMergeModel::pageCount(const QUuid &sourceID) const
{
    return int(std::count_if(m_pages.cbegin(), m_pages.cend(),
                             [&](const MergePage &p) { return !p.isBlank() && p.sourceID == sourceID; }));
}

qint64 PDFMergeModel::totalInputBytes() const
{
    qint64 total = 0;
    for (const MergeSource &s : m_sources)
        total += PDFCompressor::fileSize(s.url);
    return total;
}

QList<MergePage> PDFMergeModel::selectedPages() const
{
    QList<MergePage> result;
    for (const MergePage &p : m_pages)
        if (m_selected.contains(p.id))
            result.append(p);
    return result;
}

bool PDFMergeModel::hasPage(const QUuid &id) const
{
    return std::any_of(m_pages.cbegin(), m_pages.cend(), [&](const MergePage &p) { return p.id == id; });
}

QColor PDFMergeModel::sourceColor(int colorIndex)
{
    return qb::sourceColor(colorIndex);
}

MergePage PDFMergeModel::newSlot(const QUuid &sourceID, int pageIndex)
{
    return MergePage { QUuid::createUuid(), sourceID, pageIndex, 0 };
}

// History.

void PDFMergeModel::setHistoryFlags(bool couldUndo, bool couldRedo)
{
    if (couldUndo != canUndo())
        emit canUndoChanged();
    if (couldRedo != canRedo())
        emit canRedoChanged();
}

void PDFMergeModel::pushUndo()
{
    const bool couldUndo = canUndo(), couldRedo = canRedo();
    m_undoStack.append({ m_sources, m_pages });
    while (m_undoStack.size() > undoLimit)
        m_undoStack.removeFirst();
    m_redoStack.clear();
    setHistoryFlags(couldUndo, couldRedo);
}

void PDFMergeModel::restore(const Snapshot &snapshot)
{
    setSources(snapshot.sources);
    setPages(snapshot.pages);
    dropMissingFromSelection();
}

void PDFMergeModel::dropMissingFromSelection()
{
    QSet<QUuid> present;
    for (const MergePage &p : m_pages)
        present.insert(p.id);
    setSelected(m_selected & present);
}

void PDFMergeModel::undo()
{
    if (m_undoStack.isEmpty())
        return;
    const bool couldUndo = canUndo(), couldRedo = canRedo();
    const Snapshot snapshot = m_undoStack.takeLast();
    m_redoStack.append({ m_sources, m_pages });
    restore(snapshot);
    setHistoryFlags(couldUndo, couldRedo);
    schedulePreview();
}

void PDFMergeModel::redo()
{
    if (m_redoStack.isEmpty())
        return;
    const bool couldUndo = canUndo(), couldRedo = canRedo();
    const Snapshot snapshot = m_redoStack.takeLast();
    m_undoStack.append({ m_sources, m_pages });
    restore(snapshot);
    setHistoryFlags(couldUndo, couldRedo);
    schedulePreview();
}

// Preview.

void PDFMergeModel::schedulePreview()
{
    m_previewWork.start(scheduler(), previewDelay, this, [this] { refreshPreview(); });
}

void PDFMergeModel::refreshPreview()
{
    m_preview = m_pages.isEmpty() ? PdfDocument() : buildMergedDocument();
    emit previewChanged();
    if (m_previewPage >= m_pages.size())
        setPreviewPage(std::max<int>(0, m_pages.size() - 1));
    scheduleEstimate();
}

PdfDocument PDFMergeModel::buildMergedDocument(const std::optional<QList<MergePage>> &slotList) const
{
    return qb::buildMergedDocument(m_sources, slotList.value_or(m_pages));
}

QSizeF PDFMergeModel::blankPageSize(int placed, const QList<MergePage> &slotList) const
{
    return qb::blankPageSize(placed, m_sources, slotList);
}

// Messages.

void PDFMergeModel::showMessage(const QString &text)
{
    setMessage(text);
    // Not cancelled by a newer message: each timer clears only its own text.
    scheduler().after(messageDuration, this, [this, text] {
        if (m_message == text)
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

} // namespace qb
