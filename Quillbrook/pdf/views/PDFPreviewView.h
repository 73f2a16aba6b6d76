#pragma once

#include "MainThreadInbox.h"
#include "PreviewPageLayout.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QImage>
#include <functional>
#include <memory>
#include <optional>

class QByteArray;

namespace qb {

// The merged result, pages one under another. Driven by the preview pane with the document, the
// page to show and the zoom asked for (none: fit each page to the view), and reporting every
// change of the scale it shows, later, on the GUI thread. Scale changes it makes itself are not
// reported back as the user's, so the two sides settle after one round.
// Nothing about a document's pages is read on the GUI thread: a new result is opened on the
// worker pool with its page sizes, and shown once opened unless a newer one came meanwhile; the
// pages are laid out from those sizes and drawn on the worker pool one at a time, the visible
// ones first, by a page helper that checks each page and stops it at the time limit (the page
// then says why it is blank), and shown as they are ready. A document is let go on the worker
// pool too, ending a drawing of it under way.
class PDFPreviewView final : public QAbstractScrollArea
{
    Q_OBJECT
public:
    // scale, automatic (true while the view fits the page by itself)
    using ScaleReport = std::function<void(double, bool)>;

    // A drawn page holds at most this many pixels; a larger page is drawn smaller and stretched.
    static constexpr qint64 maxPagePixels = 24'000'000;

    explicit PDFPreviewView(QWidget *parent = nullptr);
    ~PDFPreviewView() override;

    // A new merged result, as written (empty: nothing); the page and zoom are applied again once
    // it is shown.
    void showDocument(const QByteArray &bytes);
    // True from showDocument() until its result is shown.
    bool isLoading() const { return m_loading; }
    // Goes to the page when it or the document changed; applies the zoom when it differs.
    void apply(int pageIndex, std::optional<double> zoom);
    int pageCount() const { return int(m_pointSizes.size()); }
    void setScaleReport(ScaleReport report) { m_report = std::move(report); }
    double shownScale() const;
    bool isFitting() const { return !m_zoom.has_value(); }
    int currentPage() const;
    const PreviewPageLayout &pageLayout() const { return m_layout; }
    // True when every page in sight is drawn at the size it is shown.
    bool visiblePagesDrawn() const;
    // While a page is being drawn.
    bool isDrawing() const { return m_drawing; }
    // Why the page is shown blank, in words ready to show; empty when it is drawn.
    QString pageProblem(int page) const { return m_problems.value(page); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    struct Opened;
    using SharedOpened = std::shared_ptr<Opened>;

    void install(SharedOpened opened, QList<QSizeF> pointSizes);
    void setZoom(std::optional<double> zoom);
    void relayout();
    void jumpTo(int page);
    void report(bool automatic);
    std::pair<int, int> visiblePages() const;
    QSize pixelsFor(int page) const;
    void drawNext();
    void drawn(int generation, int page, const QImage &image, const QString &problem);
    static void letGo(SharedOpened opened);

    SharedOpened m_opened; // null: nothing shown
    QList<QSizeF> m_pointSizes;
    PreviewPageLayout m_layout;
    std::optional<double> m_zoom; // none: fitting
    QHash<int, QImage> m_images;
    QHash<int, QString> m_problems;
    int m_generation = 0; // the document shown, so drawings of an older one are dropped
    int m_loads = 0; // the newest showDocument(), so older loads are dropped
    bool m_loading = false;
    bool m_drawing = false;
    bool m_documentChanged = false;
    int m_lastPage = -1;
    int m_wantedPage = 0;
    std::optional<double> m_wantedZoom;
    ScaleReport m_report;
    MainThreadInbox m_inbox;
};

} // namespace qb
