#pragma once

#include "MergeSource.h"
#include "PDFCompressLevel.h"
#include "PDFCompressor.h"
#include "Scheduler.h"
#include "ThumbnailCache.h"

#include <QColor>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <memory>
#include <optional>

namespace qb {

class PDFMergePanels;
struct EstimateGate;

// Modifier keys of a click on a page.
enum class ClickModifier { none = 0, shift = 1, command = 2 };
Q_DECLARE_FLAGS(ClickModifiers, ClickModifier)

// The state of one PDF merge window: the input files, the page slots of the merged document,
// the selection, the preview, the output options, status texts, size estimates and the
// undo/redo history. GUI thread only; views observe the change signals.
class PDFMergeModel final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PDFMergeModel)
    Q_PROPERTY(int previewPage READ previewPage WRITE setPreviewPage NOTIFY previewPageChanged)
    Q_PROPERTY(double thumbSize READ thumbSize WRITE setThumbSize NOTIFY thumbSizeChanged)
    Q_PROPERTY(QString outputName READ outputName WRITE setOutputName NOTIFY outputNameChanged)
    Q_PROPERTY(bool openAfterSave READ openAfterSave WRITE setOpenAfterSave NOTIFY openAfterSaveChanged)
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY canUndoChanged)
    Q_PROPERTY(bool canRedo READ canRedo NOTIFY canRedoChanged)
    Q_PROPERTY(double previewScale READ previewScale WRITE setPreviewScale NOTIFY previewScaleChanged)
    Q_PROPERTY(bool estimating READ estimating NOTIFY estimatingChanged)
    Q_PROPERTY(bool estimateApprox READ estimateApprox NOTIFY estimateApproxChanged)

public:
    static constexpr int undoLimit = 40;
    static constexpr double previewDelay = 0.25;
    static constexpr double estimateDelay = 1.2;
    static constexpr double messageDuration = 6.0;

    explicit PDFMergeModel(QObject *parent = nullptr);
    ~PDFMergeModel() override;

    // Fields.
    const QList<MergeSource> &sources() const { return m_sources; }
    const QList<MergePage> &pages() const { return m_pages; }
    const QSet<QUuid> &selected() const { return m_selected; }
    const PdfDocument &preview() const { return m_preview; } // null when absent
    int previewPage() const { return m_previewPage; }
    void setPreviewPage(int page);
    double thumbSize() const { return m_thumbSize; }
    void setThumbSize(double size);
    PDFCompressLevel compression() const { return m_compression; }
    void setCompression(PDFCompressLevel level);
    QString outputName() const { return m_outputName; }
    void setOutputName(const QString &name);
    bool openAfterSave() const { return m_openAfterSave; }
    void setOpenAfterSave(bool on);
    std::optional<QString> busyText() const { return m_busyText; }
    std::optional<QString> message() const { return m_message; }
    QUuid draggingID() const { return m_draggingID; } // null when no page is dragged
    void setDraggingID(const QUuid &id);
    bool canUndo() const { return !m_undoStack.isEmpty(); }
    bool canRedo() const { return !m_redoStack.isEmpty(); }
    std::optional<double> previewZoom() const { return m_previewZoom; }
    void setPreviewZoom(std::optional<double> zoom);
    double previewScale() const { return m_previewScale; }
    void setPreviewScale(double scale);
    const QMap<PDFCompressLevel, qint64> &estimates() const { return m_estimates; }
    bool estimating() const { return m_estimating; }
    bool estimateApprox() const { return m_estimateApprox; }

    // The open and save panels and the file manager; not owned. Without them the panel
    // operations do nothing.
    void setPanels(PDFMergePanels *panels) { m_panels = panels; }

    // Queries.
    const MergeSource *source(const QUuid &id) const;
    int pageCount(const QUuid &sourceID) const;
    qint64 totalInputBytes() const;
    QList<MergePage> selectedPages() const;
    bool hasPage(const QUuid &id) const;
    static QColor sourceColor(int colorIndex);

    // History and refresh.
    void pushUndo();
    void undo();
    void redo();
    void schedulePreview();
    void refreshPreview();

    // Adding files; messages.
    void addURLs(const QStringList &paths);
    void presentOpenPanel();
    void showMessage(const QString &text);

    // Selection.
    void clickPage(const QUuid &id, ClickModifiers modifiers);
    void selectAll();
    void selectParity(bool odd);
    void selectSourcePages(const QUuid &sourceID);
    QSet<QUuid> selectionOrAll() const;

    // Page operations; leaving `ids` out means the selection.
    void rotatePages(int degrees, const std::optional<QSet<QUuid>> &ids = std::nullopt);
    void duplicatePages(const std::optional<QSet<QUuid>> &ids = std::nullopt);
    void deletePages(const std::optional<QSet<QUuid>> &ids = std::nullopt);
    void insertBlankPage();
    void reverseOrder();
    void moveSelected(bool toStart);
    void moveDraggedPages(const QUuid &target = {}); // null target: the end

    // Source operations.
    void appendAllPages(const QUuid &sourceID);
    void removeSource(const QUuid &sourceID);
    void sortSourcesByName();
    void moveSources(const QList<int> &offsets, int destination);
    void regroupPagesBySource();
    void clearAll();

    // Building, estimates, saving.
    PdfDocument buildMergedDocument(const std::optional<QList<MergePage>> &slotList = std::nullopt) const;
    QSizeF blankPageSize(int placed, const QList<MergePage> &slotList) const;
    void scheduleEstimate();
    std::optional<QString> estimateText(PDFCompressLevel level) const;
    std::optional<int> estimateSaving(PDFCompressLevel level) const;
    static QList<int> estimateSampleIndexes(int count);
    void save(bool selectedOnly);
    QImage thumbnail(const MergePage &page);

    // Preview zoom steps.
    void zoomIn();
    void zoomOut();

signals:
    void sourcesChanged();
    void pagesChanged();
    void selectedChanged();
    void previewChanged();
    void previewPageChanged();
    void thumbSizeChanged();
    void compressionChanged();
    void outputNameChanged();
    void openAfterSaveChanged();
    void busyTextChanged();
    void messageChanged();
    void draggingIDChanged();
    void canUndoChanged();
    void canRedoChanged();
    void previewZoomChanged();
    void previewScaleChanged();
    void estimatesChanged();
    void estimatingChanged();
    void estimateApproxChanged();

private:
    struct Snapshot {
        QList<MergeSource> sources;
        QList<MergePage> pages;
    };

    void setSources(const QList<MergeSource> &sources);
    void setPages(const QList<MergePage> &pages);
    void setSelected(const QSet<QUuid> &selected);
    void setBusyText(const std::optional<QString> &text);
    void setMessage(const std::optional<QString> &text);
    void setEstimating(bool on);
    void setEstimates(const QMap<PDFCompressLevel, qint64> &estimates, std::optional<bool> approx);
    void setHistoryFlags(bool couldUndo, bool couldRedo);
    void restore(const Snapshot &snapshot);
    void dropMissingFromSelection();
    void updateOutputName();
    static MergePage newSlot(const QUuid &sourceID, int pageIndex);

    void startEstimate(int token);
    void applyEstimate(int token, PDFCompressLevel level, qint64 bytes);
    void finishEstimate(int token);

    void saveTo(const QList<MergePage> &slotList, const QString &destination);
    void finishSave(bool ok, qint64 outputSize, PDFCompressLevel level, const QString &destination,
                    PDFCompressor::Result result, qint64 inputSize, bool openAfterSave);

    QList<MergeSource> m_sources;
    QList<MergePage> m_pages;
    QSet<QUuid> m_selected;
    PdfDocument m_preview;
    int m_previewPage = 0;
    double m_thumbSize = 130;
    PDFCompressLevel m_compression = PDFCompressLevel::none;
    QString m_outputName;
    bool m_openAfterSave = true;
    std::optional<QString> m_busyText;
    std::optional<QString> m_message;
    QUuid m_draggingID;
    std::optional<double> m_previewZoom;
    double m_previewScale = 1.0;
    QMap<PDFCompressLevel, qint64> m_estimates;
    bool m_estimating = false;
    bool m_estimateApprox = false;
    ScheduledTask m_estimateWork;
    int m_estimateToken = 0;
    std::shared_ptr<EstimateGate> m_estimateGate;
    QList<Snapshot> m_undoStack;
    QList<Snapshot> m_redoStack;
    ScheduledTask m_previewWork;
    int m_colorCounter = 0;
    QUuid m_anchorID;
    ThumbnailCache m_thumbCache;
    PDFMergePanels *m_panels = nullptr;
};

} // namespace qb

Q_DECLARE_OPERATORS_FOR_FLAGS(qb::ClickModifiers)
