/*
 * Assembles the settings content and keeps it in step with three signals: a language change
 * rebuilds everything, a pane change replaces the scroll view, and a settings file problem updates
 * the notice. build() creates the sidebar, background and notice, then hands over to showPane(),
 * which needs the background to exist. Inside the scroll view a column sizes itself, because the
 * scroll area is left at its default of not resizing its widget.
 */
#include "SettingsRootView.h"

#include "DefaultsStore.h"
#include "SettingsFileNotice.h"

#include "Colors.h"
#include "Fonts.h"
#include "Loc.h"
#include "PaneBackground.h"
#include "PaneHeader.h"
#include "PaneViewRegistry.h"
#include "SettingsRouter.h"
#include "Sidebar.h"
#include "ViewAccent.h"
#include "ViewText.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace qb {
namespace {

class VerticalDivider final : public QWidget
{
public:
    explicit VerticalDivider(QWidget *parent)
        : QWidget(parent)
    {
        setFixedWidth(1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Colors::at(QColor(0, 0, 0, 40), 0.6));
    }
};

// The scroll view's content, as wide as the view and as tall as its rows need, so a long pane
// scrolls instead of squeezing its cards. It follows its own layout changes and the view's width.
class PaneColumn final : public QWidget
{
public:
    // The column needs its layout before the viewport resizes or a layout request arrives, because
    // fit() uses layout() unchecked.
    explicit PaneColumn(QScrollArea *scroll)
        : m_scroll(scroll)
    {
        scroll->viewport()->installEventFilter(this);
    }
    // Takes the largest of the layout's minimum height, its height at this width when texts wrap,
    // and the viewport's height. Rows needing 1040 in a viewport of 700 give 1040 and scroll; rows
    // needing 400 give 700, and the stretch at the end of the stack takes the rest.
    void fit()
    {
        const int width = m_scroll->viewport()->width();
        layout()->activate();
        const int height = std::max({layout()->totalMinimumSize().height(),
                                     layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : 0,
                                     m_scroll->viewport()->height()});
        if (size() != QSize(width, height))
            resize(width, height);
    }

protected:
    bool event(QEvent *event) override
    {
        const bool handled = QWidget::event(event);
        if (event->type() == QEvent::LayoutRequest)
            fit();
        return handled;
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            fit();
        // Only observes: false lets the viewport handle its own resize.
        return false;
    }

private:
    QScrollArea *m_scroll;
};

} // namespace

SettingsRootView::SettingsRootView(SettingsRouter &router, QWidget *parent)
    : QWidget(parent)
    , m_router(router)
{
    setFixedSize(940, 700);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    build();
    connect(&Loc::shared(), &Loc::languageChanged, this, [this] { build(); });
    connect(&m_router, &SettingsRouter::paneChanged, this, &SettingsRootView::showPane);
    connect(&DefaultsStore::standard(), &DefaultsStore::problemChanged, this, &SettingsRootView::refreshNotice);
}

void SettingsRootView::refreshNotice()
{
    // The qualifier is needed because the member settingsFileNotice() hides the free function of
    // the same name.
    const std::optional<QString> text = qb::settingsFileNotice(DefaultsStore::standard().problem());
    m_notice->setText(text.value_or(QString()));
    m_notice->setVisible(text.has_value());
}

QColor SettingsRootView::accent() const
{
    return paneAccent(m_router.pane());
}

void SettingsRootView::build()
{
    // Deleting the content also deletes its children: sidebar, background, notice and scroll view.
    // On the first call the pointer is null and nothing happens.
    delete m_content;
    m_content = new QWidget(this);
    auto *row = new QHBoxLayout(m_content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_sidebar = new Sidebar(m_router, m_content);
    row->addWidget(m_sidebar);
    row->addWidget(new VerticalDivider(m_content));
    m_background = new PaneBackground(accent(), m_content);
    auto *detail = new QVBoxLayout(m_background);
    detail->setContentsMargins(0, 0, 0, 0);
    m_notice = makeWrappingLabel(QString(), uiFont(12, QFont::Medium), Colors::system(SystemColor::red), m_background);
    m_notice->setObjectName(QStringLiteral("settingsFileNotice"));
    m_notice->setContentsMargins(30, 14, 30, 0);
    detail->addWidget(m_notice);
    refreshNotice();
    row->addWidget(m_background, 1);
    layout()->addWidget(m_content);
    // The old scroll view went with the old content, so the pointer is cleared before showPane()
    // deletes what it holds; otherwise it would be freed twice.
    m_scroll = nullptr;
    showPane(m_router.pane());
}

void SettingsRootView::showPane(SettingsPane pane)
{
    setAccentColor(this, paneAccent(pane));
    m_background->setColor(paneAccent(pane));
    // A new scroll view per pane, so a pane always starts at the top.
    delete m_scroll;
    m_scroll = new QScrollArea(m_background);
    m_scroll->setObjectName(QStringLiteral("paneScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_scroll->viewport()->setAutoFillBackground(false);
    auto *column = new PaneColumn(m_scroll);
    column->setAutoFillBackground(false);
    auto *stack = new QVBoxLayout(column);
    stack->setContentsMargins(30, 40, 30, 32);
    stack->setSpacing(22);
    stack->addWidget(new PaneHeader(pane, column));
    // The registry may give no view, in which case the header stands alone. The layout makes the
    // view a child of the column, so it is destroyed with the scroll view and the QPointer then
    // clears itself.
    m_paneView = PaneViewRegistry::makeView(pane);
    if (m_paneView)
        stack->addWidget(m_paneView);
    stack->addStretch(1);
    m_scroll->setWidget(column);
    m_background->layout()->addWidget(m_scroll);
    // A child added to a parent that is already visible starts hidden, so it is shown explicitly
    // before the column is fitted to the viewport.
    m_scroll->show();
    column->fit();
}

} // namespace qb

#include "moc_SettingsRootView.cpp"
