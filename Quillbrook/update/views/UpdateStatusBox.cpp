/*
 * Shows a status as an icon beside selectable, wrapping text, with setStatus filling both labels
 * and storing the colour that paintEvent reads for the tint behind them.
 */
#include "UpdateStatusBox.h"

#include "Colors.h"
#include "Fonts.h"
#include "Shapes.h"
#include "Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace qb {

UpdateStatusBox::UpdateStatusBox(QWidget *parent)
    : QWidget(parent)
    , m_icon(new QLabel(this))
    , m_text(new QLabel(this))
{
    m_icon->setFixedSize(16, 16);
    m_text->setFont(uiFont(12));
    m_text->setWordWrap(true);
    // Plain text keeps any markup in a message visible as characters.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(8);
    // Top alignment keeps the icon beside the first line when the text wraps.
    layout->addWidget(m_icon, 0, Qt::AlignTop);
    layout->addWidget(m_text, 1);
}

void UpdateStatusBox::setStatus(const QString &symbol, const QColor &color, const QString &text)
{
    m_symbol = symbol;
    m_color = color;
    m_icon->setPixmap(symbolPixmap(symbol, 13, color, QFont::Normal, devicePixelRatioF()));
    m_text->setText(text);
    // The tint is drawn from m_color, not by the labels, so the box itself has to be repainted.
    update();
}

QString UpdateStatusBox::text() const
{
    return m_text->text();
}

void UpdateStatusBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(continuousRect(QRectF(rect()), 8), Colors::at(m_color, 0.10));
}

} // namespace qb

#include "moc_UpdateStatusBox.cpp"
