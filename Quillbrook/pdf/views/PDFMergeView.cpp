/*
 * Assembles three panes over one model and turns input to the whole window into calls on it.
 * Shortcuts act on the model, its selection, document or saver directly, and the panes are given
 * the same model, so this view passes no page data between them. A drag that carries URLs shows an
 * outline until it leaves or is dropped; each local file then reaches addURLs on a later turn of
 * the event loop.
 */
#include "PDFMergeView.h"

#include "Colors.h"
#include "PDFMergeModel.h"
#include "PageGridPane.h"
#include "PreviewPane.h"
#include "Shapes.h"
#include "SourceListPane.h"
#include "VisualEffectView.h"

#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPainter>
#include <QShortcut>
#include <QSplitter>

namespace qb {

namespace {
// The columns' least widths, the source list's greatest, and the widths a new window opens with;
// the page column takes what the window gains.
constexpr int kSourcesMinWidth = 220;
constexpr int kSourcesMaxWidth = 420;
constexpr int kPagesMinWidth = 380;
constexpr int kPreviewMinWidth = 320;
// The start widths add up to 1360; in a window of another width the splitter shares out the
// difference by their relative sizes.
constexpr int kSourcesStartWidth = 270;
constexpr int kPagesStartWidth = 670;
constexpr int kPreviewStartWidth = 420;
} // namespace

PDFMergeView::PDFMergeView(PDFMergeModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setAcceptDrops(true);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_splitter = new QSplitter(Qt::Horizontal, this);
    // With collapsing off, a dragged handle stops at a pane's minimum width. The three minimums
    // need 220 + 380 + 320 = 920, plus the handles.
    m_splitter->setChildrenCollapsible(false);

    auto *sidebar = new VisualEffectView({Material::sidebar, BlendingMode::behindWindow, MaterialState::active, false},
                                         m_splitter);
    auto *sidebarLayout = new QVBoxLayout(sidebar);
    sidebarLayout->setContentsMargins(0, 0, 0, 0);
    m_sources = new SourceListPane(model, sidebar);
    sidebarLayout->addWidget(m_sources);
    // The limits belong on the wrapper, since it and not the list pane is the splitter's child.
    sidebar->setMinimumWidth(kSourcesMinWidth);
    sidebar->setMaximumWidth(kSourcesMaxWidth);

    m_pages = new PageGridPane(model, m_splitter);
    m_pages->setMinimumWidth(kPagesMinWidth);
    m_preview = new PreviewPane(model, m_splitter);
    m_preview->setMinimumWidth(kPreviewMinWidth);

    m_splitter->addWidget(sidebar);
    m_splitter->addWidget(m_pages);
    m_splitter->addWidget(m_preview);
    // Index 1 is the page column. This index and the order of the sizes below both depend on the
    // order of the addWidget calls.
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({kSourcesStartWidth, kPagesStartWidth, kPreviewStartWidth});
    layout->addWidget(m_splitter);
    addShortcuts();
}

void PDFMergeView::addShortcuts()
{
    // The actions copy this pointer and run long after this method returns, so the model must
    // outlive the view.
    PDFMergeModel *m = &m_model;
    const QList<std::pair<QKeySequence, std::function<void()>>> shortcuts{
        {QKeySequence(Qt::CTRL | Qt::Key_A), [m] { m->selection().selectAll(); }},
        {QKeySequence(Qt::CTRL | Qt::Key_Backspace), [m] { m->deletePages(); }},
        {QKeySequence(Qt::CTRL | Qt::Key_D), [m] { m->duplicatePages(); }},
        {QKeySequence(Qt::CTRL | Qt::Key_BracketLeft), [m] { m->rotatePages(-90); }},
        {QKeySequence(Qt::CTRL | Qt::Key_BracketRight), [m] { m->rotatePages(90); }},
        {QKeySequence(Qt::CTRL | Qt::Key_Z), [m] { m->document().undo(); }},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), [m] { m->document().redo(); }},
        {QKeySequence(Qt::CTRL | Qt::Key_S), [m] { m->saver().save(false); }},
        {QKeySequence(Qt::CTRL | Qt::Key_O), [m] { m->presentOpenPanel(); }},
        {QKeySequence(Qt::CTRL | Qt::Key_Equal), [m] { m->zoomIn(); }},
        {QKeySequence(Qt::CTRL | Qt::Key_Minus), [m] { m->zoomOut(); }},
        {QKeySequence(Qt::CTRL | Qt::Key_0), [m] { m->setPreviewZoom(std::nullopt); }},
    };
    for (const auto &[keys, action] : shortcuts) {
        auto *shortcut = new QShortcut(keys, this);
        // The keys work wherever the focus is in the window, though a focused line edit claims
        // editing keys such as select all and undo for its own text.
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, action);
    }
}

void PDFMergeView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), Colors::windowBackground());
    QLinearGradient tint(rect().topLeft(), rect().bottomRight());
    tint.setColorAt(0, Colors::at(Colors::system(SystemColor::red), 0.06));
    tint.setColorAt(0.5, Colors::at(Colors::accent(), 0.04));
    tint.setColorAt(1, Qt::transparent);
    p.fillRect(rect(), tint);
}

void PDFMergeView::setDropTargeted(bool on)
{
    if (m_dropTargeted == on)
        return;
    m_dropTargeted = on;
    // The outline is drawn over the panes, so it lives on a child raised above them.
    auto *outline = findChild<QWidget *>(QStringLiteral("dropOutline"), Qt::FindDirectChildrenOnly);
    if (!outline) {
        outline = new QWidget(this);
        outline->setObjectName(QStringLiteral("dropOutline"));
        // The outline lies over the panes; without this attribute it would take the mouse events
        // meant for them.
        outline->setAttribute(Qt::WA_TransparentForMouseEvents);
        outline->setStyleSheet(
            QStringLiteral("#dropOutline { border: 3px solid %1; border-radius: 12px; }").arg(Colors::accent().name()));
    }
    // The geometry is set at each change, as the view may have been resized since the last drag. A
    // view of 1000 by 700 gets an outline of 992 by 692.
    outline->setGeometry(rect().adjusted(4, 4, -4, -4));
    outline->raise();
    outline->setVisible(on);
}

void PDFMergeView::dragEnterEvent(QDragEnterEvent *event)
{
    // Carrying URLs is enough to accept the drag; which of them are local files is settled in
    // dropEvent.
    if (!event->mimeData()->hasUrls())
        return event->ignore();
    event->acceptProposedAction();
    setDropTargeted(true);
}

void PDFMergeView::dragLeaveEvent(QDragLeaveEvent *)
{
    setDropTargeted(false);
}

void PDFMergeView::dropEvent(QDropEvent *event)
{
    // Qt sends no leave event after a drop, so the outline has to be hidden here as well.
    setDropTargeted(false);
    // Each path is copied into its queued call, because the event does not outlive this handler.
    // Three local files give three addURLs calls with one path each.
    const QList<QUrl> urls = event->mimeData()->urls();
    event->acceptProposedAction();
    // One call per file, each on a later turn, as each dropped item arrives on its own.
    for (const QUrl &url : urls)
        if (url.isLocalFile())
            QMetaObject::invokeMethod(
                this, [this, path = url.toLocalFile()] { m_model.addURLs({path}); }, Qt::QueuedConnection);
}

} // namespace qb

#include "moc_PDFMergeView.cpp"
