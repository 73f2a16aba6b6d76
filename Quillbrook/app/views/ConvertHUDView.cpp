/*
 * Paints the result panel's card and keeps its widgets in step with a HUDModel. The model's
 * changed signal leads to refresh, which asks hudViewState what should show and pushes the answer
 * into the icon, labels, bar and buttons; the constructor calls it once for the first state. The
 * buttons do not touch the model themselves but run the callbacks given at construction. The
 * widget is 18 pixels larger than the card on each side, a number shared by the layout margins,
 * the painting and the window shape set in ConvertHUDPanel.
 */
#include "ConvertHUDView.h"

#include "Colors.h"
#include "Controls.h"
#include "HUDModel.h"
#include "LineLimitedLabel.h"
#include "Loc.h"
#include "Material.h"
#include "Shapes.h"
#include "Symbols.h"
#include "ViewText.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace qb {

// The 34 × 34 state badge: a spinner while working, otherwise the state's symbol.
class HUDStateIcon final : public QWidget
{
public:
    explicit HUDStateIcon(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(34, 34);
        // One step every 60 ms over 12 phases makes a full turn in 720 ms.
        m_spin.setInterval(60);
        connect(&m_spin, &QTimer::timeout, this, [this] {
            m_phase = (m_phase + 1) % 12;
            update();
        });
    }
    void setState(HUDModel::State state, const QString &symbol)
    {
        m_state = state;
        m_symbol = symbol;
        // The timer runs only in the working state, so a finished panel is not repainted by it.
        if (state == HUDModel::State::working)
            m_spin.start();
        else
            m_spin.stop();
        update();
    }
    // Colours both the disc and the symbol; the spinner's spokes take the primary colour instead.
    QColor color() const
    {
        switch (m_state) {
        case HUDModel::State::success: return Colors::system(SystemColor::green);
        case HUDModel::State::failure: return Colors::system(SystemColor::orange);
        default: return Colors::accent();
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool tinted = m_state == HUDModel::State::success || m_state == HUDModel::State::failure;
        painter.setPen(Qt::NoPen);
        painter.setBrush(Colors::at(color(), tinted ? 0.18 : 0.15));
        painter.drawEllipse(rect());
        if (m_state != HUDModel::State::working) {
            drawSymbol(painter, rect(), m_symbol, 15, color(), QFont::Bold);
            return;
        }
        // A small spinner of twelve spokes, the leading one darkest.
        painter.translate(rect().center() + QPointF(0.5, 0.5));
        for (int i = 0; i < 12; ++i) {
            painter.save();
            painter.rotate(30.0 * i);
            // Steps since the lead stood at spoke i. With m_phase 3, spoke 3 has age 0 and opacity
            // 0.75, spoke 2 has age 1 and 0.70, and spoke 4 has age 11 and 0.20. Adding 12 keeps
            // the remainder from going negative.
            const int age = (m_phase - i + 12) % 12;
            painter.setPen(
                QPen(Colors::at(Colors::primary(), 0.15 + 0.6 * (1.0 - age / 12.0)), 1.6, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(QPointF(0, -4), QPointF(0, -7.5));
            painter.restore();
        }
    }

private:
    HUDModel::State m_state = HUDModel::State::working;
    QString m_symbol;
    QTimer m_spin;
    int m_phase = 0;
};

namespace {

class HUDProgressBar final : public QWidget
{
public:
    explicit HUDProgressBar(QWidget *parent)
        : QWidget(parent)
    {
        setFixedHeight(4);
    }
    void setFraction(qreal fraction)
    {
        m_fraction = qBound(0.0, fraction, 1.0);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(capsule(rect()), Colors::at(Colors::primary(), 0.1));
        // A started bar is at least as wide as it is high, so it begins as a round dot: 1% of 300
        // pixels would be 3 but is drawn as 4. At zero only the track shows.
        if (m_fraction > 0)
            painter.fillPath(capsule(QRectF(0, 0, std::max(4.0, width() * m_fraction), height())), Colors::accent());
    }

private:
    qreal m_fraction = 0;
};

// Paints itself without calling the base class, so no native button face appears; clicks and the
// tooltip still come from QPushButton.
class CloseButton final : public QPushButton
{
public:
    explicit CloseButton(QWidget *parent)
        : QPushButton(parent)
    {
        setFixedSize(18, 18);
        setCursor(Qt::PointingHandCursor);
        setFlat(true);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Colors::at(Colors::primary(), 0.08));
        painter.drawEllipse(rect());
        drawSymbol(painter, rect(), QStringLiteral("xmark"), 9, Colors::secondary(), QFont::Bold);
    }
};

} // namespace

ConvertHUDView::ConvertHUDView(HUDModel &model, std::function<void()> onReveal, std::function<void()> onClose,
                               QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto *row = new QHBoxLayout(this);
    // In each sum, 18 is the shadow room outside the card, and 14 or 11 is the padding inside it.
    row->setContentsMargins(18 + 14, 18 + 11, 18 + 14, 18 + 11);
    row->setSpacing(12);
    m_icon = new HUDStateIcon(this);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    m_title = makeLabel(QString(), uiFont(13, QFont::DemiBold), Colors::primary(), this);
    m_title->setObjectName(QStringLiteral("hudTitle"));
    m_detail = new LineLimitedLabel(2, uiFont(11), Colors::secondary(), this);
    m_detail->setObjectName(QStringLiteral("hudDetail"));
    m_progress = new HUDProgressBar(this);
    column->addWidget(m_title);
    column->addWidget(m_detail);
    column->addSpacing(3);
    column->addWidget(m_progress);
    row->addLayout(column, 1);
    row->addSpacing(6 - 12);
    m_reveal = makeSmallButton(localized(QStringLiteral("Hiện")), this);
    m_close = new CloseButton(this);
    row->addWidget(m_reveal, 0, Qt::AlignVCenter);
    row->addWidget(m_close, 0, Qt::AlignVCenter);
    // Each callback is copied into its connection; an empty one leaves the button without effect.
    connect(m_reveal, &QPushButton::clicked, this, [onReveal] {
        if (onReveal)
            onReveal();
    });
    connect(m_close, &QPushButton::clicked, this, [onClose] {
        if (onClose)
            onClose();
    });
    connect(&model, &HUDModel::changed, this, &ConvertHUDView::refresh);
    // The row is 380 wide; the 18-point margins leave room for the shadow.
    setFixedWidth(380 + 36);
    refresh();
}

void ConvertHUDView::refresh()
{
    // The pointer reads null once the model is destroyed; the view then keeps its last contents.
    if (!m_model)
        return;
    const HUDViewState view = hudViewState(*m_model);
    m_icon->setState(m_model->state(), view.symbol);
    // A long title is cut with an ellipsis at a fixed 290 pixels, whichever buttons show.
    m_title->setText(m_title->fontMetrics().elidedText(m_model->title(), Qt::ElideRight, 290));
    m_detail->setText(m_model->detail());
    m_detail->setVisible(view.showsDetail);
    m_progress->setVisible(view.showsProgress);
    // m_progress is declared as a plain QWidget because the bar's type is private to this file;
    // the constructor stores a HUDProgressBar there, so the cast holds. A total of 0 gives an
    // empty bar instead of a division by zero, and 3 of 12 gives 0.25.
    static_cast<HUDProgressBar *>(m_progress)
        ->setFraction(m_model->total() > 0 ? qreal(m_model->done()) / m_model->total() : 0);
    // Set again on each refresh, so a language changed since construction shows with the next
    // model change.
    m_reveal->setText(localized(QStringLiteral("Hiện")));
    m_reveal->setVisible(view.showsReveal);
    m_close->setVisible(view.showsClose);
    m_close->setToolTip(view.closeCancels ? localized(QStringLiteral("Huỷ")) : QString());
    // The width is fixed, so showing or hiding the detail and the bar changes only the height
    // here.
    adjustSize();
    update();
}

void ConvertHUDView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A 416 by 120 widget gives a 380 by 84 card. The shadow is painted before the fill, which has
    // to lie over it. The radius of 22 is the same as in the window shape set by ConvertHUDPanel.
    const QRectF card = QRectF(rect()).adjusted(18, 18, -18, -18);
    const QPainterPath shape = continuousRect(card, 22);
    drawShadow(painter, shape, QColor(0, 0, 0, 64), 14, QPointF(0, 6));
    painter.fillPath(shape, materialFill(Material::hudWindow));
    strokeBorder(painter, card, 22, 1, Colors::at(Colors::primary(), 0.12));
}

} // namespace qb

#include "moc_ConvertHUDView.cpp"
