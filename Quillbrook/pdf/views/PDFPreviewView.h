#pragma once

#include <QPdfView>
#include <functional>
#include <memory>
#include <optional>

class QBuffer;
class QPdfDocument;

namespace qb {

class PdfDocument;

// The merged result in Qt's PDF view, pages one under another. Driven by the preview pane with
// the document, the page to show and the zoom asked for (none: fit the page to the view), and
// reporting every change of the scale it shows, later, on the GUI thread. Scale changes it makes
// itself are not reported back as the user's, so the two sides settle after one round.
class PDFPreviewView final : public QPdfView
{
    Q_OBJECT
public:
    // scale, automatic (true while the view fits the page by itself)
    using ScaleReport = std::function<void(double, bool)>;

    explicit PDFPreviewView(QWidget *parent = nullptr);
    ~PDFPreviewView() override;

    // A new merged result (a null document shows nothing); the page and zoom are applied again.
    void showDocument(const PdfDocument &document);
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
    void report(bool automatic);

    std::unique_ptr<QPdfDocument> m_document;
    std::unique_ptr<QBuffer> m_bytes;
    bool m_documentChanged = false;
    int m_lastPage = -1;
    bool m_applying = false;
    ScaleReport m_report;
};

} // namespace qb
