/*
 * Stores the accent as a dynamic property on a widget and finds it by climbing the parents, so the
 * nearest one set wins.
 */
#include "ViewAccent.h"

#include "Colors.h"

#include <QVariant>
#include <QWidget>

namespace qb {

static const char *const kAccentProperty = "qbAccent";

QColor accentColor(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        const QVariant value = w->property(kAccentProperty);
        if (value.isValid())
            return value.value<QColor>();
    }
    return Colors::accent();
}

void setAccentColor(QWidget *root, const QColor &accent)
{
    root->setProperty(kAccentProperty, accent);
    root->update();
    // Descendants read the accent only while painting, so each is asked to repaint.
    for (QWidget *child : root->findChildren<QWidget *>())
        child->update();
}

} // namespace qb
