/*
 * Paints an icon on the left and three text rows beside it in a widget of fixed size, reading the
 * texts anew at each paint.
 */
#include "MenuVersionHeader.h"

#include "AppIcon.h"
#include "BundleInfo.h"
#include "Colors.h"
#include "Fonts.h"
#include "Loc.h"

#include <QPainter>

namespace qb {

MenuVersionHeader::MenuVersionHeader(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(270, 64);
}

void MenuVersionHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawPixmap(QPointF(14, 13), appIconPixmap(38));
    auto line = [&](qreal top, const QString &text, const QFont &font, const QColor &color) {
        // Set first, since the elision below measures with the painter's current font.
        painter.setFont(font);
        painter.setPen(color);
        // The box ends at 64 + 196 = 260, ten short of the widget's width; longer text is cut with
        // an ellipsis.
        const QRectF box(64, top, 196, 16);
        painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(text, Qt::ElideRight, int(box.width())));
    };
    // Rows from the top: name, version, system.
    line(10, appDisplayName(), uiFont(13, QFont::DemiBold), Colors::primary());
    line(26, localizedFormat(QStringLiteral("Phiên bản %@ (build %@)"), {appVersion(), appBuild()}), uiFont(11),
         Colors::secondary());
    line(41, osVersionText(), uiFont(10), Colors::tertiary());
}

} // namespace qb

#include "moc_MenuVersionHeader.cpp"
