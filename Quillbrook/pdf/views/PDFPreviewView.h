#pragma once

#include "MainThreadInbox.h"

#include <QPdfView>
#include <functional>
#include <memory>
#include <optional>

class QByteArray;
class QPdfDocument;

namespace qb {

// The merged result in Qt's PDF view, pages one under another. Driven by the preview pane with
// the document, the page to show and the zoom asked for (none: fit the page to the view), and
// reporting every change of the scale it shows, later, on the GUI thread. Scale changes it makes
// itself are not reported back as the user's, so the two sides settle after one round. A new
// result is loaded on the worker pool (reading every page of a long merge takes Qt Pdf a while)
// and shown once loaded, unless a newer one came meanwhile.
class PDFPreviewView final : public QPdfView
{
    Q_OBJECT
public:
    // scale, automatic (true while the view fits the page by itself)
    using ScaleReport = std::function<void(double, bool)>;

    explicit PDFPreviewView(QWidget *parent = nullptr);
    ~PDFPreviewView() override;

    // A new merged result, as written (empty: nothing); the page and zoom are applied again once
    // it is shown.
    void showDocument(const QByteArray &bytes);
    // True from showDocument() until its result is shown.
    bool isLoading() const { return m_loading; }
    // Goes to the page when it or the document changed; applies the zoom when it differs.
    void apply(int pageIndex, std::optional<double> zoom);
    int pageCount() const;
    void setScaleReport(ScaleReport report) { m_report = std::move(report); }
    double shownScale() const;
    bool isFitting() const { return zoomMode() == ZoomMode::FitInView; }
    int currentPage() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    using SharedDocument = std::shared_ptr<QPdfDocument>;
    void report(bool automatic);
    void install(SharedDocument document);

    SharedDocument m_document; // never null: an empty document shows nothing
    int m_loads = 0; // the newest showDocument(), so older loads are dropped
    bool m_loading = false;
    bool m_documentChanged = false;
    int m_lastPage = -1;
    int m_wantedPage = 0;
    std::optional<double> m_wantedZoom;
    bool m_applying = false;
    ScaleReport m_report;
    MainThreadInbox m_inbox;
};

} // namespace qb
