/*
 * Lays out two kinds of text row: a label with its value, and a numbered badge with wrapping text.
 * Each builds its child widgets once in the constructor, and the parent row owns them. The outer
 * margins of the two are chosen so that the visible content starts at the same inset.
 */
#include "InfoRow.h"

#include "Colors.h"
#include "Shapes.h"
#include "ViewAccent.h"
#include "ViewText.h"

#include <QHBoxLayout>
#include <QPainter>

namespace qb {

InfoRow::InfoRow(const QString &label, const QString &value, bool selectable, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(8);
    QLabel *name = makeLabel(label, uiFont(12), Colors::secondary(), this);
    // A fixed width lines up the values of rows stacked above one another.
    name->setFixedWidth(150);
    row->addWidget(name, 0, Qt::AlignTop);
    m_value = makeLabel(value, uiFont(12, QFont::Medium), Colors::primary(), this);
    m_value->setObjectName(QStringLiteral("infoValue"));
    if (selectable) {
        m_value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        m_value->setCursor(Qt::IBeamCursor);
    }
    row->addWidget(m_value, 0, Qt::AlignTop);
    // Takes up the spare width, so the value stays beside its label.
    row->addStretch(1);
}

bool InfoRow::isSelectable() const
{
    // Read from the label's own flags, so it stays right if they are changed through valueLabel().
    return m_value->textInteractionFlags() & Qt::TextSelectableByMouse;
}

// Draws the number of a StepRow in a filled circle. The accent is looked up on each paint, so a
// changed accent shows at the next repaint.
class StepBadge final : public QWidget
{
public:
    StepBadge(const QString &text, QWidget *parent)
        : QWidget(parent)
        , m_text(text)
    {
        setFixedSize(28, 28); // 22 plus room for its shadow
    }
    QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor accent = accentColor(this);
        // Leaves 3 units at the sides, 2 above and 4 below; the larger gap below suits the shadow,
        // which is shifted down by 1.
        const QRectF circle(3, 2, 22, 22);
        QPainterPath path;
        path.addEllipse(circle);
        drawShadow(painter, path, Colors::at(accent, 0.35), 3, QPointF(0, 1));
        painter.fillPath(path, linearGradient(circle, Colors::at(accent, 0.8), accent, GradientDirection::topToBottom));
        painter.setPen(Qt::white);
        painter.setFont(uiFont(11, QFont::Bold, FontDesign::rounded));
        painter.drawText(circle, Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
};

StepRow::StepRow(qint64 number, const QString &text, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    // The badge's circle sits at (3, 2) inside its widget, so margins of 5 and 4 put it at 8 and
    // 6, the margins InfoRow uses.
    row->setContentsMargins(5, 4, 8, 6);
    row->setSpacing(8);
    m_badge = new StepBadge(QString::number(number), this);
    row->addWidget(m_badge, 0, Qt::AlignTop);
    // The stretch factor gives the text the remaining width to wrap in.
    row->addWidget(makeWrappingLabel(text, uiFont(12), Colors::primary(), this), 1, Qt::AlignTop);
}

QString StepRow::badgeText() const
{
    return m_badge->text();
}

} // namespace qb

#include "moc_InfoRow.cpp"
