/*
 * Builds the panel's top row and ties it to the controller in both directions. Clicks on the
 * buttons and segments are handed to postToMain as controller calls and change nothing in the
 * widgets directly. The controller's signals then lead back to refresh, or to the segments' own
 * handlers, which read the current state again. Focus is the one input that does not come from the
 * controller: an event filter on the field catches it and runs the same refresh.
 */
#include "SearchFieldRow.h"

#include "Colors.h"
#include "Fonts.h"
#include "Localized.h"
#include "MainThread.h"
#include "SearchController.h"
#include "SearchViewTexts.h"
#include "Shapes.h"
#include "SpinnerView.h"
#include "SymbolButton.h"
#include "Symbols.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace qb {

namespace {

// The field's capsule, its border telling whether the field has the keyboard.
class FieldCapsule final : public QWidget
{
public:
    using QWidget::QWidget;
    // Set from outside by refresh, which must also call update(), since writing the field repaints
    // nothing.
    bool focused = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF frame = rect();
        p.fillPath(continuousRect(frame, 14), Colors::at(Colors::primary(), 0.06));
        if (focused)
            strokeBorder(p, frame, 14, 1.5, Colors::at(Colors::accent(), 0.55));
        else
            strokeBorder(p, frame, 14, 1, Colors::at(Colors::primary(), 0.08));
    }
};

// A segment does not light up by being clicked: its look depends on setOn alone, so it changes
// when the controller reports the new scope.
class ScopeSegment final : public QAbstractButton
{
public:
    ScopeSegment(const QString &symbol, const QString &title, QWidget *parent)
        : QAbstractButton(parent)
        , m_symbol(symbol)
    {
        setText(title);
        setFont(uiFont(11, QFont::Medium));
        setCursor(Qt::PointingHandCursor);
        // A click on a segment leaves the keyboard with the search field.
        setFocusPolicy(Qt::NoFocus);
    }
    void setOn(bool on)
    {
        if (on != m_on)
            m_on = on, update();
    }
    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font());
        // The widths follow paintEvent: padding 9, symbol 10, gap 4, the text, padding 9 and 1
        // spare. A text 40 wide gives 73. Change both together.
        return QSizeF(9 + 10 + 4 + metrics.horizontalAdvance(text()) + 9 + 1, metrics.height() + 8).toSize();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The capsule stops one pixel above the bottom edge, because the shadow is drawn one pixel
        // lower.
        const QRectF frame = QRectF(rect()).adjusted(0, 0, 0, -1);
        const bool on = m_on;
        if (on) {
            drawShadow(p, capsule(frame), Colors::at(Colors::accent(), 0.35), 3, QPointF(0, 1));
            p.fillPath(capsule(frame),
                       linearGradient(frame, Colors::at(Colors::accent(), 0.85), Colors::accent(),
                                      GradientDirection::topToBottom));
        }
        const QColor ink = on ? QColor(Qt::white) : Colors::secondary();
        const QRectF content = frame.adjusted(9, 0, -9, 0);
        drawSymbol(p, QRectF(content.left(), content.top(), 10, content.height()), m_symbol, 9, ink, QFont::DemiBold);
        p.setFont(font());
        p.setPen(ink);
        p.drawText(content.adjusted(14, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    QString m_symbol;
    bool m_on = false;
};

} // namespace

// The capsule is the parent of the field, the clear button and the spinner, so m_capsule must stay
// declared before them: members are initialised in the order of their declaration.
SearchFieldRow::SearchFieldRow(SearchController &controller, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_capsule(new FieldCapsule(this))
    , m_field(new QLineEdit(m_capsule))
    , m_clear(new SymbolButton(
          {QStringLiteral("xmark.circle.fill"), 14, QFont::Normal, Colors::tertiary(), {18, 18}, {}, 0}, m_capsule))
    , m_spinner(new SpinnerView(m_capsule))
    , m_scope(new ScopeSwitch(controller, this))
    , m_close(new SymbolButton({QStringLiteral("xmark"),
                                11,
                                QFont::Bold,
                                Colors::secondary(),
                                {26, 26},
                                Colors::at(Colors::primary(), 0.08),
                                -1},
                               this))
{
    auto *magnifier = new QLabel(m_capsule);
    // refresh finds the label by this name and uses the result without a check, so both places
    // must change together.
    magnifier->setObjectName(QStringLiteral("magnifier"));
    m_field->setFrame(false);
    m_field->setFont(uiFont(19));
    // The capsule's border shows the focus in place of the system's ring.
    m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    m_field->installEventFilter(this);
    m_field->setText(m_controller.query()); // a panel made again while shown keeps what was typed
    m_clear->setToolTip(localized(QStringLiteral("Xoá nội dung tìm")));
    m_close->setToolTip(localized(QStringLiteral("Đóng (Esc)")));

    auto *capsuleRow = new QHBoxLayout(m_capsule);
    capsuleRow->setContentsMargins(14, 9, 14, 9);
    capsuleRow->setSpacing(10);
    capsuleRow->addWidget(magnifier);
    capsuleRow->addWidget(m_field, 1);
    capsuleRow->addWidget(m_clear);
    capsuleRow->addWidget(m_spinner);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(10);
    row->addWidget(m_capsule, 1);
    row->addWidget(m_scope, 0, Qt::AlignVCenter);
    row->addWidget(m_close, 0, Qt::AlignVCenter);

    // The click handlers capture the controller and not this row, so the posted calls need nothing
    // of the row when they run.
    SearchController *c = &m_controller;
    connect(m_clear, &QAbstractButton::clicked, c, [c] { postToMain(c, [c] { c->clearQuery(); }); });
    connect(m_close, &QAbstractButton::clicked, c, [c] { postToMain(c, [c] { c->hide(); }); });
    // The list compiles because these signals share one signature; a signal with other parameters
    // needs its own connect.
    for (auto signal : {&SearchController::queryChanged, &SearchController::isLoadingChanged,
                        &SearchController::scopeChanged, &SearchController::currentFolderChanged})
        connect(c, signal, this, &SearchFieldRow::refresh);
    refresh();
}

void SearchFieldRow::refresh()
{
    // Qt moves the focus before it sends FocusIn or FocusOut, so this already gives the new state
    // when called from eventFilter.
    const bool focused = m_field->hasFocus();
    // The cast holds because the constructor makes m_capsule a FieldCapsule, a type the header
    // does not know.
    auto *capsule = static_cast<FieldCapsule *>(m_capsule);
    if (capsule->focused != focused) {
        capsule->focused = focused;
        capsule->update();
    }
    auto *magnifier = m_capsule->findChild<QLabel *>(QStringLiteral("magnifier"));
    magnifier->setPixmap(symbolPixmap(QStringLiteral("magnifyingglass"), 17,
                                      focused ? Colors::accent() : Colors::secondary(), QFont::DemiBold,
                                      devicePixelRatioF()));
    m_field->setPlaceholderText(SearchViewTexts::placeholder(m_controller.scope(), m_controller.currentFolder()));
    m_clear->setVisible(!m_controller.query().isEmpty());
    m_spinner->setVisible(m_controller.isLoading());
}

// Only watches: the event still goes on to the field, which needs it for its cursor and selection.
bool SearchFieldRow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        refresh();
    return QWidget::eventFilter(watched, event);
}

void SearchFieldRow::mousePressEvent(QMouseEvent *event)
{
    // The row's empty parts move the panel.
    QWindow *handle = window() ? window()->windowHandle() : nullptr;
    // The handle is null until the window has a native counterpart; then a press moves nothing.
    if (handle && event->button() == Qt::LeftButton)
        handle->startSystemMove();
    event->accept();
}

ScopeSwitch::ScopeSwitch(SearchController &controller, QWidget *parent)
    : QWidget(parent)
{
    setToolTip(localized(QStringLiteral("Đổi phạm vi tìm kiếm (Tab)")));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    const struct {
        const char *symbol;
        const char *title;
        SearchScope scope;
    } choices[] = {{"folder.fill", "Thư mục này", SearchScope::currentFolder},
                   {"externaldrive.fill", "Toàn bộ", SearchScope::global}};
    SearchController *c = &controller;
    for (const auto &choice : choices) {
        auto *segment
            = new ScopeSegment(QString::fromUtf8(choice.symbol), localized(QString::fromUtf8(choice.title)), this);
        // A copy, because `choice` refers to a local array that is gone by the time a click
        // arrives.
        const SearchScope scope = choice.scope;
        connect(segment, &QAbstractButton::clicked, c,
                [c, scope] { postToMain(c, [c, scope] { c->setScope(scope); }); });
        // Runs for both segments at each scope change: going to global turns the first off and the
        // second on. The call by hand below sets the starting look, which no signal would bring.
        const auto follow = [segment, c, scope] { segment->setOn(c->scope() == scope); };
        connect(c, &SearchController::scopeChanged, segment, follow);
        follow();
        row->addWidget(segment);
        m_segments << segment;
    }
}

void ScopeSwitch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(capsule(rect()), Colors::at(Colors::primary(), 0.07));
}

} // namespace qb

#include "moc_SearchFieldRow.cpp"
