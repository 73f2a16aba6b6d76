/*
 * Draws the settings navigation and connects it to the router. A click on a row only asks the
 * router for that pane; the highlight moves when the router's paneChanged comes back, so selection
 * has one source. Hover takes a separate path, from a tracker on each row to setRowHovered(),
 * which keeps at most one row lit. A repeating timer compares memory readings and touches the
 * footer label only when the text differs.
 */
#include "Sidebar.h"

#include "AppIcon.h"
#include "BundleInfo.h"
#include "Colors.h"
#include "HoverTracker.h"
#include "IconTile.h"
#include "Loc.h"
#include "Material.h"
#include "MemoryFootprint.h"
#include "Runtime.h"
#include "SettingsRouter.h"
#include "Shapes.h"
#include "Symbols.h"
#include "VersionInfo.h"
#include "ViewText.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace qb {
namespace {

// Paints the program icon over a soft shadow, in a widget enlarged on all sides so that the shadow
// has room.
class AppIconView final : public QWidget
{
public:
    AppIconView(int size, qreal shadowOpacity, qreal shadowRadius, qreal shadowOffset, QWidget *parent)
        : QWidget(parent)
        , m_size(size)
        , m_shadow(shadowOpacity)
        , m_radius(shadowRadius)
        , m_offset(shadowOffset)
    {
        setFixedSize(size + 2 * margin(), size + 2 * margin());
    }
    // Room for the shadow's blur plus its downward offset, cut to whole pixels: a radius of 4 and
    // an offset of 2 give 6, so an icon of 42 makes a widget of 54. Layouts subtract the same
    // value to align the visible icon.
    int margin() const { return int(m_radius + m_offset); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF icon(margin(), margin(), m_size, m_size);
        // The shape that casts the shadow is 3 pixels smaller than the icon on each side, 36 wide
        // for an icon of 42, so the shadow starts from beneath the icon.
        drawShadow(painter, continuousRect(icon.adjusted(3, 3, -3, -3), m_size * 0.22),
                   QColor(0, 0, 0, int(255 * m_shadow)), m_radius, QPointF(0, m_offset));
        painter.drawPixmap(icon.topLeft(), appIconPixmap(m_size));
    }

private:
    int m_size;
    qreal m_shadow, m_radius, m_offset;
};

// The memory read-out in its capsule.
class MemoryFooter final : public QWidget
{
public:
    explicit MemoryFooter(QWidget *parent)
        : QWidget(parent)
    { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(capsule(rect()), Colors::at(Colors::primary(), 0.06));
    }
};

// Paints one symbol in a square box of 1.2 times its point size, rounded: 11 points give 13
// pixels.
class SymbolView final : public QWidget
{
public:
    SymbolView(const QString &symbol, qreal points, const QColor &color, QFont::Weight weight, QWidget *parent)
        : QWidget(parent)
        , m_symbol(symbol)
        , m_points(points)
        , m_color(color)
        , m_weight(weight)
    {
        setFixedSize(qRound(points * 1.2), qRound(points * 1.2));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        drawSymbol(painter, rect(), m_symbol, m_points, m_color, m_weight);
    }

private:
    QString m_symbol;
    qreal m_points;
    QColor m_color;
    QFont::Weight m_weight;
};

} // namespace

SidebarRow::SidebarRow(SettingsPane pane, QWidget *parent)
    : QWidget(parent)
    , m_pane(pane)
{
    setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    auto *tile = new IconTile(paneSymbol(pane), paneTint(pane), 26, this);
    // As the tile's shadow margin is part of its widget, it is subtracted here to keep the visible
    // tile 9 pixels from the left edge and 10 from the title.
    const int m = tile->shadowMargin();
    row->setContentsMargins(9 - m, 6 - m, 9, 6 - m);
    row->setSpacing(10 - m);
    row->addWidget(tile);
    m_title = makeLabel(paneTitle(pane), uiFont(13), Colors::primary(), this);
    row->addWidget(m_title, 1);
}

QString SidebarRow::title() const
{
    return m_title->text();
}

void SidebarRow::setSelected(bool selected)
{
    m_selected = selected;
    // The weight belongs to the label's font, whereas the highlight is painted by the row itself,
    // so a change of selection needs both the new font and the repaint.
    m_title->setFont(uiFont(13, selected ? QFont::DemiBold : QFont::Normal));
    update();
}

void SidebarRow::setHovered(bool hovered)
{
    m_hovered = hovered;
    update();
}

void SidebarRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    const QPainterPath shape = continuousRect(bounds, 11);
    const QColor accent = rowAccent();
    // Selection wins over hover: a selected row under the pointer keeps its accent gradient and
    // gets no hover fill.
    if (m_selected) {
        painter.fillPath(shape,
                         linearGradient(bounds, Colors::at(accent, 0.26), Colors::at(accent, 0.12),
                                        GradientDirection::topLeftToBottomRight));
        strokeBorder(painter, bounds, 11, 1, Colors::at(accent, 0.35));
    } else if (m_hovered) {
        painter.fillPath(shape, Colors::at(Colors::primary(), 0.06));
    }
}

void SidebarRow::mouseReleaseEvent(QMouseEvent *event)
{
    // Qt sends the release to the widget that was pressed even when the pointer has left it, so
    // this check lets the user cancel a click by dragging off the row.
    if (rect().contains(event->position().toPoint()))
        emit clicked();
}

Sidebar::Sidebar(SettingsRouter &router, QWidget *parent)
    : QWidget(parent)
    , m_router(router)
    , m_memory(footprintText())
{
    setFixedWidth(240);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);

    auto *header = new QHBoxLayout;
    auto *icon = new AppIconView(42, 0.18, 4, 2, this);
    // With the values above the margin is 6, so the paddings become 10, 40 and 8 and the gap 5,
    // which puts the visible icon at 16, 46 and 14 with a gap of 11.
    const int m = icon->margin();
    header->setContentsMargins(16 - m, 46 - m, 16, 14 - m);
    header->setSpacing(11 - m);
    header->addWidget(icon);
    auto *names = new QVBoxLayout;
    names->setSpacing(1);
    names->addStretch(1);
    names->addWidget(
        makeLabel(appDisplayName(), uiFont(15, QFont::Bold, FontDesign::rounded), Colors::primary(), this));
    names->addWidget(makeLabel(versionLine(), uiFont(11), Colors::secondary(), this));
    names->addStretch(1);
    header->addLayout(names, 1);
    column->addLayout(header);

    // Creates a row, registers it under its pane and wires its click and hover. The lambda
    // captures the constructor's locals by reference and is called only here; the handlers that
    // outlive the constructor copy `pane` instead.
    auto addRow = [&](SettingsPane pane) {
        auto *row = new SidebarRow(pane, this);
        m_rows.insert(pane, row);
        auto *holder = new QHBoxLayout;
        holder->setContentsMargins(10, 0, 10, 0);
        holder->addWidget(row);
        column->addLayout(holder);
        connect(row, &SidebarRow::clicked, this, [this, pane] { m_router.setPane(pane); });
        auto *hover = new HoverTracker(row);
        connect(hover, &HoverTracker::hoveredChanged, this,
                [this, pane](bool hovered) { setRowHovered(pane, hovered); });
    };
    addSection(column, localized(QStringLiteral("CHUNG")));
    addRow(SettingsPane::general);
    addSection(column, localized(QStringLiteral("TÍNH NĂNG")));
    for (SettingsPane pane : {SettingsPane::quickSearch, SettingsPane::tallowin, SettingsPane::brisknav,
                              SettingsPane::lantern, SettingsPane::dropShelf, SettingsPane::donut})
        addRow(pane);
    addSection(column, localized(QStringLiteral("KHÁC")));
    addRow(SettingsPane::about);
    // Takes the spare height, which keeps the memory footer at the bottom.
    column->addStretch(1);

    auto *footer = new MemoryFooter(this);
    footer->setToolTip(localizedFormat(QStringLiteral("Bộ nhớ thực tế của %@ (như cột RSS trong System Monitor)"),
                                       {appDisplayName()}));
    auto *footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(12, 7, 12, 7);
    footerRow->setSpacing(7);
    footerRow->addWidget(
        new SymbolView(QStringLiteral("memorychip"), 11, Colors::secondary(), QFont::DemiBold, footer));
    m_memoryLabel = makeLabel(QString(), uiFont(11, QFont::Medium), Colors::secondary(), footer);
    m_memoryLabel->setObjectName(QStringLiteral("memoryFooter"));
    footerRow->addWidget(m_memoryLabel);
    footerRow->addStretch(1);
    auto *footerHolder = new QHBoxLayout;
    footerHolder->setContentsMargins(14, 0, 14, 16);
    footerHolder->addWidget(footer);
    column->addLayout(footerHolder);

    // Marks the starting pane; the connection below covers later changes.
    for (SidebarRow *row : std::as_const(m_rows))
        row->setSelected(row->pane() == m_router.pane());
    connect(&m_router, &SettingsRouter::paneChanged, this, [this](SettingsPane pane) {
        for (SidebarRow *row : std::as_const(m_rows))
            row->setSelected(row->pane() == pane);
    });
    // The text is set before the size is fixed, because the height is taken from the label's size
    // hint.
    m_memoryLabel->setText(localizedFormat(QStringLiteral("RAM đang dùng: %@"), {m_memory}));
    // A fixed size for the widest reading: a new reading repaints the label without laying out
    // the sidebar again.
    m_memoryLabel->setFixedSize(m_memoryLabel->fontMetrics().horizontalAdvance(
                                    localizedFormat(QStringLiteral("RAM đang dùng: %@"), {QStringLiteral("8888.8 MB")}))
                                    + 4,
                                m_memoryLabel->sizeHint().height());
    // The first reading was taken in the initialiser list, so the footer has a value before the
    // timer first fires.
    m_timer.startRepeating(scheduler(), kMemoryInterval, this, [this] { refreshMemory(); });
}

void Sidebar::addSection(QVBoxLayout *column, const QString &title)
{
    QLabel *label = makeLabel(title, uiFont(10, QFont::Bold), Colors::tertiary(), this);
    // The letter spacing is set on a copy of the label's font, which must be given back to the
    // label to take effect.
    QFont font = label->font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    label->setFont(font);
    label->setContentsMargins(20, 12, 20, 4);
    m_sections.append(label);
    column->addWidget(label);
}

void Sidebar::setRowHovered(SettingsPane pane, bool hovered)
{
    // Enter and leave may arrive in either order. Moving from General to About, an enter of About
    // sets it as hovered; a leave of General that comes afterwards does not match and is ignored.
    // Had the leave come first, it would have cleared the value until the enter.
    if (hovered)
        m_hoveredPane = pane;
    else if (m_hoveredPane == pane)
        m_hoveredPane.reset();
    // An empty optional equals no pane, so with nothing hovered this loop turns the hover off in
    // every row.
    for (SidebarRow *row : std::as_const(m_rows))
        row->setHovered(m_hoveredPane == row->pane());
}

QList<SettingsPane> Sidebar::rowOrder() const
{
    // The map iterates by pane value, not by place on screen, so the order is found by sorting on
    // each row's y within the sidebar: rows at 300 and 130 come out as 130, 300. The result means
    // something only once the layout has positioned the rows.
    QList<QPair<int, SettingsPane>> placed;
    for (SidebarRow *row : m_rows)
        placed.append({row->mapTo(this, QPoint()).y(), row->pane()});
    std::sort(placed.begin(), placed.end(), [](auto a, auto b) { return a.first < b.first; });
    QList<SettingsPane> order;
    for (const auto &entry : placed)
        order.append(entry.second);
    return order;
}

QStringList Sidebar::sectionTitles() const
{
    QStringList titles;
    for (QLabel *label : m_sections)
        titles.append(label->text());
    return titles;
}

// A reading that says what the label says already repaints nothing.
void Sidebar::refreshMemory()
{
    const QString memory = footprintText();
    // The comparison is between formatted texts, so a change too small to alter the text is
    // dropped.
    if (memory == m_memory)
        return;
    m_memory = memory;
    m_memoryLabel->setText(localizedFormat(QStringLiteral("RAM đang dùng: %@"), {m_memory}));
}

void Sidebar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The material goes first and the accent over it, fading from 7 % at the top to nothing at the
    // bottom; in the reverse order the material would be painted over the tint.
    painter.fillRect(rect(), materialFill(Material::sidebar));
    painter.fillRect(
        rect(),
        linearGradient(rect(), Colors::at(Colors::accent(), 0.07), Qt::transparent, GradientDirection::topToBottom));
}

} // namespace qb

#include "moc_Sidebar.cpp"
