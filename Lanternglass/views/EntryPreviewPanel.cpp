/*
 * Shows one file below a title bar, as an image, as text, as PDF pages, or as a plain description
 * when none of these works. showFile drops the old content, picks a maker by the file's kind and
 * puts the widget it returns into the column. PDF pages start blank; a worker draws them and posts
 * each through the inbox to pdfPageDrawn, with a cancel token and a running number keeping out
 * work for an earlier file. The title and images are fitted to the panel's size during showFile,
 * so the panel should have its size before that call.
 */
#include "EntryPreviewPanel.h"

#include "ByteCountText.h"
#include "Colors.h"
#include "Fonts.h"
#include "Loc.h"
#include "Material.h"
#include "PdfDocument.h"
#include "PdfPageDrawer.h"
#include "Symbols.h"
#include "WorkerPool.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

namespace qb {
namespace {

constexpr int kMaxImageSide = 2048;
constexpr int kPdfWidth = 640;

QLabel *symbolLabel(const QString &symbol, qreal points, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(symbolPixmap(symbol, points, color, QFont::Normal, parent->devicePixelRatioF()));
    return label;
}

// The scroll area takes ownership of `inner`, which is why its callers may create that widget
// without a parent.
QScrollArea *scrolled(QWidget *inner, QWidget *parent)
{
    auto *area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setAlignment(Qt::AlignCenter);
    area->setWidget(inner);
    return area;
}

} // namespace

EntryPreviewPanel::EntryPreviewPanel(QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(10, 10, 10, 10);
    bar->setSpacing(8);
    bar->addWidget(symbolLabel(QStringLiteral("eye.fill"), 13, Colors::accent(), this));
    m_title = new QLabel(this);
    m_title->setFont(uiFont(13, QFont::DemiBold));
    m_title->setObjectName(QStringLiteral("entryTitle"));
    bar->addWidget(m_title, 1);
    m_close = new QPushButton(localized(QStringLiteral("Đóng")), this);
    m_close->setIcon(QIcon(symbolPixmap(QStringLiteral("xmark.circle.fill"), 12, Colors::secondary())));
    m_close->setFlat(true);
    m_close->setCursor(Qt::PointingHandCursor);
    bar->addWidget(m_close);
    column->addLayout(bar);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: rgba(0,0,0,30);"));
    column->addWidget(divider);
    connect(m_close, &QPushButton::clicked, this, &EntryPreviewPanel::closeRequested);
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &EntryPreviewPanel::closeRequested);
    setAutoFillBackground(false);
}

EntryPreviewPanel::~EntryPreviewPanel()
{
    // The worker shares ownership of the token, so it can still read it after the panel is gone
    // and stop drawing.
    m_drawing->cancel();
}

void EntryPreviewPanel::showFile(const QUrl &url)
{
    m_url = url;
    const QString path = url.toLocalFile();
    const QString name = QFileInfo(path).fileName();
    // At least 200 pixels, otherwise the panel's width less 160 for the rest of the bar: a width
    // of 700 leaves 540, one of 300 leaves 200.
    m_title->setText(m_title->fontMetrics().elidedText(name, Qt::ElideMiddle, qMax(200, width() - 160)));
    m_title->setToolTip(name);
    // Pages of the file shown before are not drawn any more.
    m_drawing->cancel();
    m_drawing = std::make_shared<CancelToken>();
    ++m_shown;
    // These labels are children of the content deleted next, so the list is emptied first.
    m_pdfPages.clear();
    delete m_content;
    m_content = nullptr;
    m_kind = entryPreviewKind(path);
    switch (m_kind) {
    case EntryPreviewKind::image: m_content = makeImage(path); break;
    case EntryPreviewKind::text: m_content = makeText(path); break;
    case EntryPreviewKind::pdf: m_content = makePdf(path); break;
    case EntryPreviewKind::other: break;
    }
    if (!m_content) {
        m_kind = EntryPreviewKind::other; // a file that cannot be drawn is described instead
        m_content = makeDescription(path);
    }
    m_content->setObjectName(QStringLiteral("entryContent"));
    static_cast<QVBoxLayout *>(layout())->addWidget(m_content, 1);
    // The Escape shortcut needs the focus in the panel or one of its children, and deleting the
    // old content may have taken it away.
    setFocus();
}

QWidget *EntryPreviewPanel::makeImage(const QString &path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // Scaling during the read bounds the resulting image: 8000 × 6000 comes out as 2048 × 1536.
    // The box is square, so the limit holds even when the automatic transform turns the image by
    // 90 degrees.
    if (size.isValid() && (size.width() > kMaxImageSide || size.height() > kMaxImageSide))
        reader.setScaledSize(size.scaled(kMaxImageSide, kMaxImageSide, Qt::KeepAspectRatio));
    const QImage image = reader.read();
    if (image.isNull())
        return nullptr;
    auto *label = new QLabel;
    label->setAlignment(Qt::AlignCenter);
    // The space for the image, never under 200 × 150. A panel of 900 × 600 leaves 860 × 520, where
    // 2048 × 1536 shrinks to 693 × 520; smaller images are not enlarged.
    const QSize room = (this->size() - QSize(40, 80)).expandedTo(QSize(200, 150));
    const QImage shown = image.width() > room.width() || image.height() > room.height()
        ? image.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)
        : image;
    label->setPixmap(QPixmap::fromImage(shown));
    return scrolled(label, this);
}

QWidget *EntryPreviewPanel::makeText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    // At most kTextBytes are read, so a huge file does not fill the memory; the rest is not shown.
    const QByteArray bytes = file.read(kTextBytes);
    auto *text = new QPlainTextEdit(this);
    text->setReadOnly(true);
    text->setFrameShape(QFrame::NoFrame);
    text->setFont(uiFont(12, QFont::Normal, FontDesign::monospaced));
    text->setPlainText(QString::fromUtf8(bytes));
    return text;
}

// The pages are laid out at once, blank, and drawn one after another by a page helper in the
// background; a page that cannot be drawn in time says why in its place.
QWidget *EntryPreviewPanel::makePdf(const QString &path)
{
    const PdfDocument document = PdfDocument::open(path);
    if (document.isNull() || document.pageCount() == 0)
        return nullptr;
    auto *pages = new QWidget;
    auto *column = new QVBoxLayout(pages);
    column->setSpacing(12);
    column->setContentsMargins(12, 12, 12, 12);
    const int count = qMin(document.pageCount(), kPdfPages);
    QList<std::pair<int, QSize>> wanted;
    for (int i = 0; i < count; ++i) {
        const QSizeF points = document.displayedSize(i);
        // A page without an area is left out, which also keeps the division below from a width of
        // zero.
        if (points.isEmpty())
            continue;
        // The height follows the page's proportions, kept from 1 to 2560: a page of 595 × 842
        // points gets 640 × 905 pixels, and one of 100 × 1000 stops at 2560 instead of 6400.
        const QSize pixels(kPdfWidth, qBound(1, int(kPdfWidth * points.height() / points.width()), 4 * kPdfWidth));
        auto *page = new QLabel(pages);
        page->setObjectName(QStringLiteral("pdfPage"));
        page->setFixedSize(pixels);
        page->setAlignment(Qt::AlignCenter);
        page->setWordWrap(true);
        page->setStyleSheet(QStringLiteral("background: white; color: rgba(0,0,0,140);"));
        column->addWidget(page, 0, Qt::AlignHCenter);
        // Both lists grow together, so a place in `wanted` is also a place in m_pdfPages. It can
        // differ from the page number: if page 1 is left out, page 2 has place 1.
        m_pdfPages.append(page);
        wanted.append({i, pixels});
    }
    if (document.pageCount() > count) {
        auto *more = new QLabel(localizedCount(QStringLiteral("%@ trang đầu trong %@ trang"), document.pageCount(),
                                                {QString::number(count), QString::number(document.pageCount())}),
                                pages);
        more->setAlignment(Qt::AlignHCenter);
        column->addWidget(more);
    }
    drawPdfPages(path, wanted);
    return scrolled(pages, this);
}

void EntryPreviewPanel::drawPdfPages(const QString &path, const QList<std::pair<int, QSize>> &pages)
{
    // `this` is used only in the calls the inbox delivers, which never outlive this panel.
    runInBackground([this, sender = m_inbox.sender(), cancel = m_drawing, shown = m_shown, path, pages] {
        PdfPageDrawer drawer(path);
        for (int n = 0; n < pages.size(); ++n) {
            PageDrawing drawing = drawer.draw(pages[n].first, pages[n].second, {std::nullopt, cancel.get(), {}});
            // Cancellation ends the loop; after a page that fails for another reason, its message
            // is posted and the next page is tried.
            if (drawing.status == PageDrawStatus::cancelled)
                return;
            const QString problem = pageDrawProblem(drawing.status);
            sender.post([this, shown, n, image = std::move(drawing.image), problem] {
                pdfPageDrawn(shown, n, image, problem);
            });
        }
    });
}

void EntryPreviewPanel::pdfPageDrawn(int shown, int n, const QImage &image, const QString &problem)
{
    // Cancelling cannot call back a page already posted. Its old number stops it here, before it
    // lands on a page of the file shown now.
    if (shown != m_shown || n >= m_pdfPages.size() || !m_pdfPages[n])
        return;
    if (image.isNull())
        m_pdfPages[n]->setText(problem);
    else
        m_pdfPages[n]->setPixmap(QPixmap::fromImage(image));
}

// Needs no more than the file's name and size, so it gives a widget even when the contents could
// not be read; showFile counts on that.
QWidget *EntryPreviewPanel::makeDescription(const QString &path)
{
    const QFileInfo info(path);
    auto *box = new QWidget(this);
    auto *column = new QVBoxLayout(box);
    column->setSpacing(10);
    column->addStretch();
    column->addWidget(symbolLabel(QStringLiteral("doc.fill"), 44, Colors::secondary(), box), 0, Qt::AlignHCenter);
    auto *name = new QLabel(info.fileName(), box);
    name->setFont(uiFont(13, QFont::DemiBold));
    name->setAlignment(Qt::AlignHCenter);
    name->setObjectName(QStringLiteral("entryName"));
    column->addWidget(name);
    auto *size = new QLabel(byteCountText(info.size()), box);
    size->setObjectName(QStringLiteral("entrySize"));
    size->setAlignment(Qt::AlignHCenter);
    size->setStyleSheet(QStringLiteral("color: rgba(0,0,0,140);"));
    column->addWidget(size);
    auto *open = new QPushButton(localized(QStringLiteral("Mở bằng chương trình mặc định")), box);
    open->setObjectName(QStringLiteral("openDefault"));
    const QUrl url = m_url;
    connect(open, &QPushButton::clicked, this, [url] { QDesktopServices::openUrl(url); });
    column->addWidget(open, 0, Qt::AlignHCenter);
    column->addStretch();
    return box;
}

void EntryPreviewPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Colors::windowBackground());
}

} // namespace qb

#include "moc_EntryPreviewPanel.cpp"
