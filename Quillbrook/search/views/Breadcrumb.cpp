/*
 * Shows the path of a folder as a row of clickable levels with chevrons between them, and an
 * ellipsis in front when levels were left out. setFolder rebuilds the row from the computed
 * levels, and a click hands the level's path to onSelect, leaving the row itself unchanged until
 * setFolder is called again.
 */
#include "Breadcrumb.h"

#include "Colors.h"
#include "Fonts.h"
#include "Symbols.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace qb {

namespace {

// One level: the house for the home folder, then the name cut in the middle when long.
class LevelButton final : public QAbstractButton
{
public:
    LevelButton(const BreadcrumbLevel &level, bool isLast, QWidget *parent)
        : QAbstractButton(parent)
        , m_level(level)
        , m_isLast(isLast)
    {
        setText(level.title);
        setToolTip(level.path);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        // Lets the layout squeeze a level below its size hint; paintEvent then cuts the name to
        // the width that is left.
        setMinimumWidth(40);
    }
    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font());
        const qreal house = m_level.isHome ? 12 + 3 : 0;
        // Mirrors the margins in paintEvent, plus one spare pixel against rounding: a home level
        // with a title 30 wide asks for 4 + 15 + 30 + 4 + 1 = 54, which leaves 31 for the text, so
        // it is not cut.
        return QSizeF(4 + house + metrics.horizontalAdvance(m_level.title) + 4 + 1, metrics.height() + 4).toSize();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor ink = m_isLast ? Colors::primary() : Colors::secondary();
        QRectF area = QRectF(rect()).adjusted(4, 2, -4, -2);
        if (m_level.isHome) {
            drawSymbol(p, QRectF(area.left(), area.top(), 12, area.height()), QStringLiteral("house.fill"), 9.5, ink);
            area.setLeft(area.left() + 15);
        }
        p.setFont(font());
        p.setPen(ink);
        const QString shown = QFontMetricsF(font()).elidedText(m_level.title, Qt::ElideMiddle, area.width());
        p.drawText(area, Qt::AlignVCenter | Qt::AlignLeft, shown);
    }

private:
    BreadcrumbLevel m_level;
    bool m_isLast;
};

QLabel *separator(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(symbolPixmap(QStringLiteral("chevron.compact.right"), 10, Colors::tertiary(), QFont::Normal,
                                  parent->devicePixelRatioF()));
    return label;
}

} // namespace

Breadcrumb::Breadcrumb(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
}

void Breadcrumb::setFolder(const QString &folder, const QString &home)
{
    // The check for buttons lets the first call build the row even if its folder equals the
    // initial value of m_folder.
    if (folder == m_folder && !m_buttons.isEmpty())
        return;
    m_folder = folder;
    m_row = breadcrumbRow(breadcrumbLevels(folder, home));
    auto *box = static_cast<QHBoxLayout *>(layout());
    while (QLayoutItem *item = box->takeAt(0)) {
        // takeAt gives up only the layout item; the widget is still a child of this one and would
        // stay on screen if it were not deleted.
        delete item->widget();
        delete item;
    }
    m_buttons.clear();
    if (m_row.elided) {
        auto *more = new QLabel(QStringLiteral("…"), this);
        more->setFont(uiFont(12));
        more->setStyleSheet(QStringLiteral("color: %1").arg(Colors::tertiary().name(QColor::HexArgb)));
        box->addWidget(more);
        box->addWidget(separator(this));
    }
    for (qsizetype i = 0; i < m_row.shown.size(); ++i) {
        if (i > 0)
            box->addWidget(separator(this));
        const bool last = i == m_row.shown.size() - 1;
        auto *button = new LevelButton(m_row.shown[i], last, this);
        button->setFont(uiFont(12, last ? QFont::DemiBold : QFont::Normal));
        connect(button, &QAbstractButton::clicked, this, [this, path = m_row.shown[i].path] {
            if (onSelect)
                onSelect(path);
        });
        // The last level takes the spare width, which keeps the levels before it together on the
        // left.
        box->addWidget(button, last ? 1 : 0);
        m_buttons << button;
    }
}

} // namespace qb

#include "moc_Breadcrumb.cpp"
