/*
 * Builds small push buttons, styled through style sheets, and an on/off switch that paints itself.
 * The factory functions return ordinary QPushButton objects owned by the given parent, or by the
 * caller when the parent is null, and leave connecting the signals to the caller. Switch relies on
 * QAbstractButton for clicks and the checked state and draws from that state, so the accent colour
 * is all it stores.
 */
#include "Controls.h"

#include "Colors.h"
#include "Fonts.h"
#include "Shapes.h"
#include "Symbols.h"

#include <QPainter>

namespace qb {

QPushButton *makeSmallButton(const QString &title, QWidget *parent)
{
    auto *button = new QPushButton(title, parent);
    button->setFont(uiFont(11.5));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: white; color: rgba(0,0,0,217); border: 1px solid rgba(0,0,0,40);"
                       " border-radius: 5px; padding: 2px 10px; }"
                       "QPushButton:hover { background: #f6f6f6; }"
                       "QPushButton:pressed { background: #e6e6e6; }"
                       "QPushButton:disabled { color: rgba(0,0,0,90); }"));
    return button;
}

QPushButton *makeProminentButton(const QString &title, const QColor &accent, QWidget *parent)
{
    auto *button = new QPushButton(title, parent);
    button->setFont(uiFont(11.5, QFont::Medium));
    button->setCursor(Qt::PointingHandCursor);
    // The two-argument form of arg() fills both uses of %2, so the border and the pressed fill
    // share one darker shade of the accent.
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: 1px solid %2;"
                                         " border-radius: 5px; padding: 2px 10px; }"
                                         "QPushButton:pressed { background: %2; }")
                              .arg(accent.name(), accent.darker(115).name()));
    return button;
}

QPushButton *makeSymbolButton(const QString &symbol, qreal points, const QColor &color, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setIcon(QIcon(symbolPixmap(symbol, points, color, QFont::Normal, 2.0)));
    // The icon area is a tenth larger than the symbol, rounded to whole units: 13 points give
    // 14.3, so 14.
    button->setIconSize(QSize(qRound(points * 1.1), qRound(points * 1.1)));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; padding: 2px; }"));
    return button;
}

Switch::Switch(QWidget *parent)
    : QAbstractButton(parent)
    , m_accent(Colors::accent())
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
}

void Switch::setAccent(const QColor &accent)
{
    m_accent = accent;
    update();
}

void Switch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Set before any drawing, so that a disabled switch fades its track and knob alike.
    painter.setOpacity(isEnabled() ? 1.0 : 0.5);
    painter.fillPath(capsule(track), isChecked() ? m_accent : QColor(0, 0, 0, 30));
    const qreal knob = track.height() - 3;
    // At 32 × 18 the track runs from 0.5 to 31.5 and is 17 high. The knob is therefore 14 wide,
    // with its left edge at 2 when off and at 16 when on.
    const qreal x = isChecked() ? track.right() - 1.5 - knob : track.left() + 1.5;
    const QRectF knobRect(x, track.top() + 1.5, knob, knob);
    drawShadow(painter, capsule(knobRect), QColor(0, 0, 0, 60), 1.5, QPointF(0, 0.5));
    painter.fillPath(capsule(knobRect), Qt::white);
}

} // namespace qb

#include "moc_Controls.cpp"
