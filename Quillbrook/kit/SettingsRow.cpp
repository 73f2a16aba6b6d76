/*
 * Lays out a row as icon, text column and trailing control, and paints a highlight behind them on
 * hover. The text column takes the spare width, which pushes the control to the far edge.
 * HoverTracker's signal only schedules a repaint; paintEvent then asks for the current hover
 * state.
 */
#include "SettingsRow.h"

#include "Colors.h"
#include "HoverTracker.h"
#include "Shapes.h"
#include "Symbols.h"
#include "ViewAccent.h"
#include "ViewText.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace qb {
namespace {

// The row's small icon: the symbol in the accent on a faint accent square.
class RowIcon final : public QWidget
{
public:
    RowIcon(const QString &symbol, QWidget *parent)
        : QWidget(parent)
        , m_symbol(symbol)
    {
        setProperty("symbol", symbol); // which icon it draws, for tests
        setFixedSize(26, 26);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Looked up at each paint, so an accent set on an ancestor shows at the next repaint.
        const QColor accent = accentColor(this);
        painter.fillPath(continuousRect(rect(), 8), Colors::at(accent, 0.12));
        drawSymbol(painter, rect(), m_symbol, 12.5, accent, QFont::Medium);
    }

private:
    QString m_symbol;
};

} // namespace

// Both the symbol and the trailing control may be missing; the row then leaves them out.
SettingsRow::SettingsRow(const QString &title, const std::optional<QString> &subtitle,
                         const std::optional<QString> &symbol, QWidget *trailing, QWidget *parent)
    : QWidget(parent)
    , m_trailing(trailing)
    , m_hover(new HoverTracker(this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 9, 8, 9);
    row->setSpacing(11);
    if (symbol)
        row->addWidget(new RowIcon(*symbol, this), 0, Qt::AlignVCenter);
    m_texts = new QVBoxLayout;
    m_texts->setSpacing(2);
    m_title = makeWrappingLabel(title, uiFont(13), Colors::primary(), this);
    m_title->setObjectName(QStringLiteral("rowTitle"));
    m_texts->addWidget(m_title);
    row->addLayout(m_texts, 1);
    // Needs m_texts to exist already, as the subtitle label is added below the title in it.
    setSubtitle(subtitle);
    row->addSpacing(12);
    if (trailing) {
        // The row becomes the control's parent and deletes it with itself.
        trailing->setParent(this);
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    }
    // QWidget::update has several overloads; qOverload<>() picks the one without arguments.
    connect(m_hover, &HoverTracker::hoveredChanged, this, qOverload<>(&QWidget::update));
}

bool SettingsRow::isHovering() const
{
    return m_hover->isHovered();
}

// The label exists only while there is a subtitle, so a row without one leaves no gap under its
// title. Later texts reuse the same label.
void SettingsRow::setSubtitle(const std::optional<QString> &subtitle)
{
    if (!subtitle) {
        // A pointer obtained earlier from subtitleLabel() is invalid after this.
        delete m_subtitle;
        m_subtitle = nullptr;
        return;
    }
    if (!m_subtitle) {
        m_subtitle = makeWrappingLabel(QString(), uiFont(11), Colors::secondary(), this);
        m_subtitle->setObjectName(QStringLiteral("rowSubtitle"));
        m_texts->addWidget(m_subtitle);
    }
    m_subtitle->setText(*subtitle);
}

void SettingsRow::paintEvent(QPaintEvent *)
{
    if (!isHovering())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(continuousRect(rect(), 10), Colors::at(Colors::primary(), 0.045));
}

} // namespace qb

#include "moc_SettingsRow.cpp"
