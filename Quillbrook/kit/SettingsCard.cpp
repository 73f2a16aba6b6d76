/*
 * Builds a card as a vertical column of optional header, painted background and optional footer.
 * Rows go into a layout inside the background, while header and footer sit outside it in the
 * column. The header is fixed at construction, but the footer can be added, changed or removed
 * later through setFooter. The badge looks up its accent when it paints, so a new accent needs
 * only a repaint.
 */
#include "SettingsCard.h"

#include "CardBackground.h"
#include "Colors.h"
#include "Shapes.h"
#include "Symbols.h"
#include "ViewAccent.h"
#include "ViewText.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace qb {
namespace {

// The small accent-filled square with the card's symbol.
class CardBadge final : public QWidget
{
public:
    CardBadge(const QString &symbol, QWidget *parent)
        : QWidget(parent)
        , m_symbol(symbol)
    {
        setProperty("symbol", symbol); // which icon it draws, for tests
        setFixedSize(22, 22);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor accent = accentColor(this);
        const QRectF r = rect();
        // The fill runs from the accent at 0.75 at the top to the full accent at the bottom.
        painter.fillPath(continuousRect(r, 7),
                         linearGradient(r, Colors::at(accent, 0.75), accent, GradientDirection::topToBottom));
        drawSymbol(painter, r, m_symbol, 10.5, Qt::white, QFont::Bold);
    }

private:
    QString m_symbol;
};

} // namespace

SettingsCard::SettingsCard(std::optional<QString> title, std::optional<QString> symbol, std::optional<QString> footer,
                           QWidget *parent)
    : QWidget(parent)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(9 - CardBackground::kShadowMargin / 2);
    // The symbol belongs to the header: without a title it is ignored.
    if (title) {
        m_header = new QWidget(this);
        m_header->setObjectName(QStringLiteral("cardHeader"));
        auto *row = new QHBoxLayout(m_header);
        // The background's shadow margin is added so that the title is indented from the card's
        // visible edge, not from the widget's.
        row->setContentsMargins(4 + CardBackground::kShadowMargin, 0, 0, 0);
        row->setSpacing(8);
        if (symbol)
            row->addWidget(new CardBadge(*symbol, m_header));
        QLabel *label
            = makeLabel(*title, uiFont(13.5, QFont::DemiBold, FontDesign::rounded), Colors::primary(), m_header);
        label->setObjectName(QStringLiteral("cardTitle"));
        row->addWidget(label);
        row->addStretch(1);
        m_column->addWidget(m_header);
    }
    auto *background = new CardBackground(16, this);
    m_body = new QVBoxLayout(background);
    const QMargins shadow = background->contentsMargins();
    m_body->setContentsMargins(shadow.left() + 10, shadow.top() + 6, shadow.right() + 10, shadow.bottom() + 6);
    m_body->setSpacing(0);
    m_column->addWidget(background);
    // Comes after the background is in the column, because setFooter appends at the end.
    setFooter(footer);
}

// No value removes the footer; an empty string keeps a label with no text.
void SettingsCard::setFooter(const std::optional<QString> &footer)
{
    if (!footer) {
        // Deleting the label also takes it out of the column. The pointer must be cleared, since
        // hasFooter() and the next call test it.
        delete m_footer;
        m_footer = nullptr;
        return;
    }
    if (!m_footer) {
        m_footer = makeWrappingLabel(QString(), uiFont(11), Colors::secondary(), this);
        m_footer->setObjectName(QStringLiteral("cardFooter"));
        m_footer->setContentsMargins(6 + CardBackground::kShadowMargin, 0, 6, 0);
        m_column->addWidget(m_footer);
    }
    m_footer->setText(*footer);
}

// The layout makes the row a child of the background, which then owns it. Rows stand in call
// order, and the caller adds the dividers.
void SettingsCard::addRow(QWidget *row)
{
    m_body->addWidget(row);
}

RowDivider::RowDivider(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void RowDivider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The line stops 8 short of each side: at a width of 300 it runs from 8 to 292.
    painter.fillRect(QRectF(8, 0, width() - 16, 1), Colors::at(Colors::separator(), 0.55 * 3));
}

} // namespace qb

#include "moc_SettingsCard.cpp"
