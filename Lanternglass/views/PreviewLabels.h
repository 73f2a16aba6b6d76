/*
 * Builds the small text and symbol labels of the preview, each a child of the widget passed in,
 * which therefore deletes it.
 */
#pragma once

#include "Colors.h"
#include "Symbols.h"

#include <QColor>
#include <QFont>
#include <QLabel>

// Labels the preview view's parts share.
namespace qb::previewlabels {

inline QLabel *textLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name(QColor::HexArgb)));
    return label;
}

inline QLabel *symbolLabel(const QString &symbol, qreal points, const QColor &color, QWidget *parent,
                           QFont::Weight weight = QFont::Normal)
{
    auto *label = new QLabel(parent);
    // Drawn for the parent's pixel ratio at this moment, so `parent` must not be null.
    label->setPixmap(symbolPixmap(symbol, points, color, weight, parent->devicePixelRatioF()));
    return label;
}

} // namespace qb::previewlabels
