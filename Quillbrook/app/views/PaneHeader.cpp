/*
 * Shows a settings pane's identity as a tile beside a title and a wrapping subtitle, on a rounded
 * card tinted in the pane's colour. The constructor fills the layout once from the pane, while
 * painting asks for the tint again each time and draws only the card, since the child widgets
 * paint themselves on top.
 */
#include "PaneHeader.h"

#include "Colors.h"
#include "IconTile.h"
#include "Shapes.h"
#include "ViewText.h"

#include <QHBoxLayout>
#include <QPainter>

namespace qb {

PaneHeader::PaneHeader(SettingsPane pane, QWidget *parent)
    : QWidget(parent)
    , m_pane(pane)
{
    auto *row = new QHBoxLayout(this);
    auto *tile = new IconTile(paneSymbol(pane), paneTint(pane), 54, this);
    // The tile widget is larger than its visible square by this shadow margin, so it is taken off
    // the paddings beside the tile: with a margin of 6, a padding of 12 and a gap of 10 still look
    // like 18 and 16. The right padding borders text and stays whole.
    const int margin = tile->shadowMargin();
    row->setContentsMargins(18 - margin, 18 - margin, 18, 18 - margin);
    row->setSpacing(16 - margin);
    row->addWidget(tile, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    QLabel *title = makeLabel(paneTitle(pane), uiFont(25, QFont::Bold, FontDesign::rounded), Colors::primary(), this);
    title->setObjectName(QStringLiteral("title"));
    QLabel *subtitle = makeWrappingLabel(paneSubtitle(pane), uiFont(12.5), Colors::secondary(), this);
    subtitle->setObjectName(QStringLiteral("subtitle"));
    texts->addWidget(title);
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
}

void PaneHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    const QColor tint = paneTint(m_pane);
    const QPainterPath shape = continuousRect(bounds, 20);
    painter.fillPath(shape,
                     linearGradient(bounds, Colors::at(tint, 0.24), Colors::at(tint, 0.06),
                                    GradientDirection::topLeftToBottomRight));
    // Both circles run past the card, the first from w - 90 to w + 60, so they are clipped to its
    // rounded shape. The clip is dropped before the border is stroked, so the outline is not cut
    // by it.
    painter.save();
    painter.setClipPath(shape);
    const qreal w = bounds.width(), h = bounds.height();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Colors::at(tint, 0.14));
    painter.drawEllipse(QRectF(w - 90, -60, 150, 150));
    painter.setBrush(Colors::at(tint, 0.10));
    painter.drawEllipse(QRectF(w - 170, h - 30, 90, 90));
    painter.restore();
    strokeBorder(painter, bounds, 20, 1, Colors::at(tint, 0.25));
}

} // namespace qb

#include "moc_PaneHeader.cpp"
