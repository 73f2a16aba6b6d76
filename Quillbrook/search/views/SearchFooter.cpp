/*
 * Shows the state of the search at the left of the panel's bottom row, and key hints and a resize
 * corner at the right. The controller's signals lead to refresh, which picks between a notice and
 * the number of results. The hints do not depend on the controller: KeyHintStrip builds a long and
 * a short row once and swaps them by its own width on each resize.
 */
#include "SearchFooter.h"

#include "BundleInfo.h"
#include "Colors.h"
#include "ElidedLabel.h"
#include "Fonts.h"
#include "Localized.h"
#include "SearchController.h"
#include "Shapes.h"
#include "Symbols.h"
#include "ViewText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace qb {

namespace {

// Used both to measure and to draw the words, so the size hints match what is painted.
QFont footerFont()
{
    return uiFont(10.5);
}

// A key cap on its quiet rounded rectangle, then the word.
class KeyHintView final : public QWidget
{
public:
    KeyHintView(const SearchViewTexts::KeyHint &hint, QWidget *parent)
        : QWidget(parent)
        , m_hint(hint)
    {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        const qreal cap = QFontMetricsF(capFont()).horizontalAdvance(m_hint.key) + 8;
        const qreal word = QFontMetricsF(footerFont()).horizontalAdvance(m_hint.word);
        // A key 12 wide and a word 30 wide give a cap of 20 and a total of 54; paintEvent then
        // leaves 31 for the word, one more than it needs. The paddings there must stay equal to
        // these.
        return QSizeF(cap + 3 + word + 1, QFontMetricsF(footerFont()).height() + 2).toSize();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QFontMetricsF capMetrics(capFont());
        const qreal capWidth = capMetrics.horizontalAdvance(m_hint.key) + 8;
        const qreal capHeight = capMetrics.height() + 2;
        const QRectF cap(0, (height() - capHeight) / 2, capWidth, capHeight);
        p.fillPath(continuousRect(cap, 3), Colors::at(Colors::primary(), 0.09));
        p.setPen(Colors::secondary());
        p.setFont(capFont());
        p.drawText(cap, Qt::AlignCenter, m_hint.key);
        p.setFont(footerFont());
        p.drawText(QRectF(capWidth + 3, 0, width() - capWidth - 3, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   m_hint.word);
    }

private:
    static QFont capFont() { return uiFont(9.5, QFont::DemiBold, FontDesign::rounded); }
    SearchViewTexts::KeyHint m_hint;
};

// Returns a row owned by `parent` but placed in no layout, so the caller has to set its geometry.
// With version 1.2 and build 34 the last label reads "v1.2 (34)".
QWidget *hintRow(const QList<SearchViewTexts::KeyHint> &hints, bool withVersion, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    for (const SearchViewTexts::KeyHint &hint : hints)
        layout->addWidget(new KeyHintView(hint, row));
    if (withVersion) {
        const QString version
            = QStringLiteral("v") + appVersion() + QStringLiteral(" (") + appBuild() + QLatin1Char(')');
        QLabel *label = makeLabel(version, footerFont(), Colors::tertiary(), row);
        label->setToolTip(appDisplayName() + QLatin1Char(' ') + version);
        layout->addWidget(label);
    }
    row->adjustSize();
    return row;
}

// The resize hint; pressing it resizes the panel from its bottom-right corner.
class ResizeCorner final : public QWidget
{
public:
    explicit ResizeCorner(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(12, 12);
        setCursor(Qt::SizeFDiagCursor);
        setToolTip(localized(QStringLiteral("Kéo cạnh hoặc góc để đổi kích thước bảng")));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        drawSymbol(p, rect(), QStringLiteral("arrow.up.left.and.arrow.down.right"), 9, Colors::tertiary());
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        QWindow *handle = window()->windowHandle();
        // The window system takes over the drag from here, so no move or release handling is
        // needed in this class.
        if (handle && event->button() == Qt::LeftButton)
            handle->startSystemResize(Qt::BottomEdge | Qt::RightEdge);
        event->accept();
    }
};

} // namespace

// Both rows must exist before arrange runs, as it measures and places the two of them. This first
// call works with a provisional width; resizeEvent decides again once the layout has given the
// real one.
KeyHintStrip::KeyHintStrip(QWidget *parent)
    : QWidget(parent)
    , m_full(hintRow(SearchViewTexts::fullKeyHints(), true, this))
    , m_short(hintRow(SearchViewTexts::shortKeyHints(), false, this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    arrange();
}

QSize KeyHintStrip::sizeHint() const
{
    return m_full->sizeHint();
}

QSize KeyHintStrip::minimumSizeHint() const
{
    // Smaller than sizeHint on purpose of the layout: the strip may shrink below the long row,
    // down to the width of the short one, which is what lets arrange switch.
    return m_short->sizeHint();
}

bool KeyHintStrip::showsFull() const
{
    // isHidden reports what arrange chose even while the panel itself is not on screen, where
    // isVisible would be false for both rows.
    return !m_full->isHidden();
}

void KeyHintStrip::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

// Both sets sit at the right edge; only the one that fits is shown.
void KeyHintStrip::arrange()
{
    // With a long row of 400 and a short one of 150, a width of 420 shows the long row at x = 20,
    // and a width of 300 the short one at x = 150. Exactly 400 still shows the long row.
    const bool full = width() >= m_full->sizeHint().width();
    m_full->setVisible(full);
    m_short->setVisible(!full);
    for (QWidget *row : {m_full, m_short}) {
        const QSize size = row->sizeHint();
        row->setGeometry(width() - size.width(), (height() - size.height()) / 2, size.width(), size.height());
    }
}

SearchFooter::SearchFooter(SearchController &controller, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_noticeSymbol(new QLabel(this))
    , m_status(new ElidedLabel(Qt::ElideRight, footerFont(), Colors::secondary(), this))
    , m_hints(new KeyHintStrip(this))
    , m_corner(new ResizeCorner(this))
{
    // The picture is set once; refresh only shows or hides the label.
    m_noticeSymbol->setPixmap(
        symbolPixmap(QStringLiteral("checkmark.circle.fill"), 10.5, Colors::system(SystemColor::green)));
    m_status->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed); // gives way to the key hints
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(10);
    auto *status = new QHBoxLayout;
    status->setSpacing(4);
    status->addWidget(m_noticeSymbol);
    status->addWidget(m_status);
    row->addLayout(status);
    row->addSpacing(8);
    // The stretch gives the strip the spare width, so its rows end up beside the resize corner.
    row->addWidget(m_hints, 1);
    row->addWidget(m_corner);
    connect(&m_controller, &SearchController::resultsChanged, this, &SearchFooter::refresh);
    connect(&m_controller, &SearchController::noticeChanged, this, &SearchFooter::refresh);
    refresh();
}

bool SearchFooter::showsNotice() const
{
    return m_controller.notice().has_value();
}

QString SearchFooter::statusText() const
{
    return m_status->text();
}

void SearchFooter::refresh()
{
    // A notice wins over the count, so results that arrive while it stands do not replace it. When
    // it is cleared, noticeChanged brings the count back. The test is whether a notice is set, not
    // whether it has text: an empty one still shows the symbol.
    const std::optional<QString> notice = m_controller.notice();
    m_noticeSymbol->setVisible(notice.has_value());
    m_status->setText(notice ? *notice : SearchViewTexts::resultCount(m_controller.results().size()));
    m_status->setColor(notice ? Colors::system(SystemColor::green) : Colors::secondary());
}

} // namespace qb

#include "moc_SearchFooter.cpp"
