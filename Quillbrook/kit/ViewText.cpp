/*
 * Creates labels with their font and colour already set.
 */
#include "ViewText.h"

namespace qb {

void setLabelColor(QLabel *label, const QColor &color)
{
    // Works on a copy of the label's palette, so its other colours stay as they were.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    label->setPalette(palette);
}

QLabel *makeLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(font);
    // Markup in the text is shown literally, not interpreted.
    label->setTextFormat(Qt::PlainText);
    setLabelColor(label, color);
    return label;
}

QLabel *makeWrappingLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    QLabel *label = makeLabel(text, font, color, parent);
    label->setWordWrap(true);
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return label;
}

} // namespace qb
