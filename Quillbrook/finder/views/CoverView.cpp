/*
 * Paints a rounded panel with the model's folder name and path above a turning spinner. Nothing
 * from the model is stored here: its changed signal only asks for a repaint, and paintEvent reads
 * the name and path afresh. The spinner runs on a timer tied to visibility, started on show and
 * killed on hide, so a hidden cover does not keep asking for repaints.
 */
#include "CoverView.h"

#include "Colors.h"
#include "CoverModel.h"
#include "Fonts.h"
#include "Localized.h"
#include "Material.h"
#include "Symbols.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QTimerEvent>

namespace qb {
namespace {

constexpr qreal kBadge = 84;
constexpr qreal kSpacing = 12;
constexpr qreal kPadding = 24;
constexpr qreal kSpinner = 14;

// Up to two lines, the middle of the last one elided when the text is longer.
QStringList twoLines(const QString &text, const QFontMetricsF &metrics, qreal width)
{
    if (metrics.horizontalAdvance(text) <= width)
        return {text};
    // Drops characters from the end until the first line fits, so the break can fall inside a
    // word. Stopping at 1 leaves at least one character on the first line even at width 0.
    int cut = int(text.size());
    while (cut > 1 && metrics.horizontalAdvance(text.left(cut)) > width)
        --cut;
    return {text.left(cut), metrics.elidedText(text.mid(cut), Qt::ElideMiddle, width)};
}

} // namespace

CoverView::CoverView(CoverModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setAttribute(Qt::WA_TranslucentBackground);
    connect(&m_model, &CoverModel::changed, this, qOverload<>(&QWidget::update));
}

void CoverView::showEvent(QShowEvent *)
{
    // Zero means no timer is running; the check keeps a repeated show event from starting a second
    // one and losing the first one's id.
    if (!m_spinTimer)
        m_spinTimer = startTimer(80);
}

void CoverView::hideEvent(QHideEvent *)
{
    if (m_spinTimer)
        killTimer(m_spinTimer);
    m_spinTimer = 0;
}

void CoverView::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_spinTimer)
        return;
    // Twelve steps of 80 ms make one turn in 960 ms.
    m_spinStep = (m_spinStep + 1) % 12;
    update();
}

void CoverView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath background;
    background.addRoundedRect(QRectF(rect()), 12, 12);
    painter.fillPath(background, materialFill(Material::hudWindow));
    painter.setClipPath(background);

    const qreal width = qMax<qreal>(0, this->width() - 2 * kPadding);
    const QFont nameFont = uiFont(17, QFont::Bold);
    const QFont captionFont = uiFont(11);
    const QFontMetricsF nameMetrics(nameFont);
    const QFontMetricsF captionMetrics(captionFont);
    const QStringList pathLines = twoLines(m_model.path(), captionMetrics, width);
    // The same heights and gaps as the y steps below: change both together, or the block is no
    // longer centred.
    const qreal height = kBadge + kSpacing + nameMetrics.height() + kSpacing
        + captionMetrics.height() * pathLines.size() + kSpacing + kSpinner;
    qreal y = (this->height() - height) / 2;
    const qreal centre = this->width() / 2.0;

    const QRectF badge(centre - kBadge / 2, y, kBadge, kBadge);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Colors::at(Colors::accent(), 0.15));
    painter.drawEllipse(badge);
    drawSymbol(painter, badge, QStringLiteral("folder.fill"), 42, Colors::accent());
    y += kBadge + kSpacing;

    painter.setFont(nameFont);
    painter.setPen(Colors::primary());
    painter.drawText(QRectF(kPadding, y, width, nameMetrics.height()), Qt::AlignCenter,
                     nameMetrics.elidedText(m_model.name(), Qt::ElideRight, width));
    y += nameMetrics.height() + kSpacing;

    painter.setFont(captionFont);
    painter.setPen(Colors::secondary());
    for (const QString &line : pathLines) {
        painter.drawText(QRectF(kPadding, y, width, captionMetrics.height()), Qt::AlignCenter, line);
        y += captionMetrics.height();
    }
    y += kSpacing;

    const QString progress = localized(QStringLiteral("Đang chuyển thư mục…"));
    const qreal rowWidth = kSpinner + 6 + captionMetrics.horizontalAdvance(progress);
    const QRectF spinner(centre - rowWidth / 2, y, kSpinner, kSpinner);
    for (int i = 0; i < 12; ++i) {
        painter.save();
        painter.translate(spinner.center());
        painter.rotate(i * 30);
        // The strongest spoke is the one just before the step. At step 3, spoke 2 gets (2 - 3 +
        // 12) % 12 + 1 = 12 twelfths and spoke 3 gets 1 twelfth. Adding 12 keeps the remainder
        // from going negative when i is below the step.
        painter.setPen(QPen(Colors::at(Colors::secondary(), ((i - m_spinStep + 12) % 12 + 1) / 12.0), 1.5,
                            Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(0, -kSpinner / 4), QPointF(0, -kSpinner / 2));
        painter.restore();
    }
    painter.setPen(Colors::secondary());
    painter.drawText(QRectF(spinner.right() + 6, y - 2, rowWidth, kSpinner + 4), Qt::AlignLeft | Qt::AlignVCenter,
                     progress);
}

} // namespace qb

#include "moc_CoverView.cpp"
