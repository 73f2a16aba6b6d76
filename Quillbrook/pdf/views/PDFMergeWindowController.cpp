#include "PDFMergeWindowController.h"

#include "AppIcon.h"
#include "DesktopMergePanels.h"
#include "FloatingWindow.h"
#include "Loc.h"
#include "MemoryRelief.h"
#include "PDFMergeModel.h"
#include "PDFMergeView.h"
#include "PageGridPane.h"
#include "PageGridView.h"
#include "WorkAreaPlacement.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QVBoxLayout>

namespace qb {

PDFMergeWindowController &PDFMergeWindowController::shared()
{
    static PDFMergeWindowController *instance = new PDFMergeWindowController;
    return *instance;
}

PDFMergeWindowController::PDFMergeWindowController(QObject *parent)
    : QObject(parent)
{ }

PDFMergeWindowController::~PDFMergeWindowController()
{
    delete m_window;
}

PDFMergeView *PDFMergeWindowController::view() const
{
    return m_window ? m_window->findChild<PDFMergeView *>() : nullptr;
}

void PDFMergeWindowController::show(const QStringList &paths)
{
    if (!m_window)
        makeWindow();
    if (!paths.isEmpty() && m_model)
        m_model->addURLs(paths);
    // Opened from a panel (the shelf), it comes up above it.
    FloatingWindow::stepBackWhileOpen(m_window);
    m_window->show();
    m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    m_window->raise();
    m_window->activateWindow();
}

void PDFMergeWindowController::makeWindow()
{
    m_model = std::make_unique<PDFMergeModel>();
    auto *window = new QWidget(nullptr, Qt::Window);
    window->setObjectName(QStringLiteral("PDFMergeWindow"));
    window->setWindowTitle(localized(QStringLiteral("Hợp nhất PDF")));
    window->setWindowIcon(appIcon());
    m_panels = std::make_unique<DesktopMergePanels>(window);
    m_model->setPanels(m_panels.get());
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new PDFMergeView(*m_model, window));
    window->setMinimumSize(1000, 640);
    WorkAreaPlacement::place(window, QSize(1360, 840));
    window->installEventFilter(this);
    m_window = window;
    connect(&Loc::shared(), &Loc::appLanguageChanged, window, [this] { rebuildView(); });
}

// Every text of the window is made again in the new language; what it shows lives in the model,
// so only the widgets go. The panes keep their widths and the page grid where it was scrolled to.
void PDFMergeWindowController::rebuildView()
{
    m_window->setWindowTitle(localized(QStringLiteral("Hợp nhất PDF")));
    PDFMergeView *old = view();
    const int gridScroll = old->pagePane()->grid()->verticalScrollBar()->value();
    auto *fresh = new PDFMergeView(*m_model, m_window);
    fresh->splitter()->setSizes(old->splitter()->sizes());
    delete m_window->layout()->replaceWidget(old, fresh);
    delete old;
    // The grid lays its cells out late; its scroll range exists only after that.
    m_window->layout()->activate();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    PageGridView *grid = fresh->pagePane()->grid();
    grid->doItemsLayout();
    grid->verticalScrollBar()->setValue(gridScroll);
}

bool PDFMergeWindowController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Close) {
        // A save's outcome may arrive before the window is released: from the close on, it goes
        // to the result panel, or it would be told to a window nobody sees.
        if (m_model && m_model->saver().busyText() && !m_closedSaveReport) {
            m_closedSaveReport = connect(&m_model->saver(), &PDFMergeSaver::messageRequested, this,
                                         [this](const LiveText &text, MergeMessageKind kind) {
                                             if (m_closedReport)
                                                 m_closedReport(text.text(), kind);
                                         });
        }
        QMetaObject::invokeMethod(this, &PDFMergeWindowController::releaseWindow, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

void PDFMergeWindowController::releaseWindow()
{
    if (!m_window || m_window->isVisible()) {
        disconnect(m_closedSaveReport); // the window stayed
        m_closedSaveReport = {};
        return;
    }
    // The views go before the model they observe; what the model holds is freed on the worker
    // pool.
    delete m_window;
    if (m_model) {
        m_model->releaseInBackground();
        if (m_model->saver().busyText())
            finishSaveOf(std::move(m_model), std::move(m_panels));
    }
    m_model.reset();
    m_panels.reset();
    m_closedSaveReport = {}; // kept by the model that finishes its save, or gone with it
    scheduleMemoryRelief(500ms);
    emit windowReleased();
}

// A save under way finishes without its window (it holds what it writes from): the model, emptied
// already, stays until the save ends, and the outcome goes to the result panel.
void PDFMergeWindowController::finishSaveOf(std::unique_ptr<PDFMergeModel> model,
                                            std::unique_ptr<DesktopMergePanels> panels)
{
    PDFMergeModel *closing = model.release();
    std::shared_ptr<DesktopMergePanels> reveal(panels.release());
    // The outcome and the reveal follow busyText's end in the same turn; the model goes after.
    connect(&closing->saver(), &PDFMergeSaver::busyTextChanged, closing, [closing, reveal] {
        if (!closing->saver().busyText())
            closing->deleteLater();
    });
}

} // namespace qb

#include "moc_PDFMergeWindowController.cpp"
