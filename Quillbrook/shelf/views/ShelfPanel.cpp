/*
 * Puts a shelf's view into a frameless window that stays on top and doesn't take the focus, and
 * plugs such windows into the controller. installShelfViews() sets a factory; each call of it
 * makes a ShelfPanel and wraps it in a ShelfPanelWindow, through which the panel is placed, shown
 * and closed. The wrapper may outlast its panel, so its methods check the pointer first. The
 * folder chooser and the settings pane are registered in the same place.
 */
#include "ShelfPanel.h"

#include "DropShelfController.h"
#include "DropShelfSettingsView.h"
#include "DropShelfView.h"
#include "FileDialogSetup.h"
#include "FloatingWindow.h"
#include "Loc.h"
#include "PaneViewRegistry.h"
#include "ShelfGeometry.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QVBoxLayout>
#include <xcb/xcb.h>

namespace qb {
namespace {

// Asks the window manager to show the window on every workspace (EWMH: desktop 0xFFFFFFFF),
// before the window is mapped, where window managers read it.
void showOnAllWorkspaces(QWidget *window)
{
    // Null on platforms other than X11, where the request is simply skipped.
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t *connection = x11->connection();
    const QByteArray name("_NET_WM_DESKTOP");
    // The 0 asks the server to create the atom if it doesn't exist yet. The reply is allocated by
    // xcb and has to be freed here.
    xcb_intern_atom_reply_t *atom
        = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, name.size(), name.constData()), nullptr);
    if (!atom)
        return;
    const quint32 all = 0xFFFFFFFF;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()), atom->atom, XCB_ATOM_CARDINAL,
                        32, 1, &all);
    xcb_flush(connection);
    free(atom);
}

} // namespace

ShelfPanel::ShelfPanel(ShelfModel &model, DropShelfController &controller, const QRect &frame)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
    , m_view(new DropShelfView(model, controller, this))
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    (new FloatingWindow(this, WindowRole::utility))->setShape(FloatingWindow::roundedRect(0, 20));
    setWindowTitle(QStringLiteral("Drop Shelf"));
    setMinimumSize(ShelfGeometry::kMinimumSize);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    // Comes after the minimum size, so a smaller frame is enlarged to it.
    setGeometry(frame);
    // Every text is made again in the new language; the shelf's items live in its model.
    connect(&Loc::shared(), &Loc::appLanguageChanged, this, [this, &model, &controller] {
        auto *fresh = new DropShelfView(model, controller, this);
        // replaceWidget() returns the old layout item, which the caller must delete; the old view
        // isn't part of it and is deleted separately.
        delete this->layout()->replaceWidget(m_view, fresh);
        delete m_view;
        m_view = fresh;
    });
}

void ShelfPanel::mousePressEvent(QMouseEvent *event)
{
    // The distance from the window's corner to the pointer: a press at (500, 300) on a panel at
    // (400, 250) gives (100, 50), and moving to (520, 310) puts the panel at (420, 260).
    m_pressOffset = event->globalPosition().toPoint() - pos();
}

void ShelfPanel::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons().testFlag(Qt::LeftButton))
        move(event->globalPosition().toPoint() - m_pressOffset);
}

ShelfPanelWindow::ShelfPanelWindow(ShelfPanel *panel)
    : m_panel(panel)
{ }

ShelfPanelWindow::~ShelfPanelWindow()
{
    close();
}

QRect ShelfPanelWindow::frame() const
{
    return m_panel ? m_panel->geometry() : QRect();
}

void ShelfPanelWindow::setFrame(const QRect &frame, bool animate)
{
    if (!m_panel)
        return;
    if (!animate || !m_panel->isVisible()) {
        m_panel->setGeometry(frame);
        return;
    }
    // Without a start value the animation begins at the present geometry. As the panel's child it
    // goes with the panel if that closes midway.
    auto *animation = new QPropertyAnimation(m_panel, "geometry", m_panel);
    animation->setDuration(200);
    animation->setEndValue(frame);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void ShelfPanelWindow::setMinimumSize(const QSize &size)
{
    if (m_panel)
        m_panel->setMinimumSize(size);
}

void ShelfPanelWindow::showWithoutActivating()
{
    if (!m_panel)
        return;
    // Forces the native window into being, so that the workspace property can be set before show()
    // maps it.
    m_panel->winId();
    showOnAllWorkspaces(m_panel);
    m_panel->show();
    m_panel->raise();
}

void ShelfPanelWindow::close()
{
    if (!m_panel)
        return;
    // The panel may be handling the click that closes it: it goes once that has returned.
    m_panel->hide();
    // hide() doesn't trigger WA_DeleteOnClose, so deletion is requested here. Clearing the pointer
    // makes a later close(), such as the destructor's, do nothing.
    m_panel->deleteLater();
    m_panel.clear();
}

void installShelfViews(DropShelfController &controller)
{
    // Works on the present services and sets them back, so those not replaced here are kept.
    ShelfServices services = controller.services();
    services.windows = [&controller](ShelfModel &model, const QRect &frame) -> std::unique_ptr<ShelfWindow> {
        return std::make_unique<ShelfPanelWindow>(new ShelfPanel(model, controller, frame));
    };
    services.chooseFolder
        = [](const QString &prompt, const QString &message, std::function<void(std::optional<QString>)> chosen) {
              // Window-modal without a nested event loop: the answer comes back through the signals.
              auto *dialog = new QFileDialog(nullptr, message);
              dialog->setAttribute(Qt::WA_DeleteOnClose);
              dialog->setFileMode(QFileDialog::Directory);
              dialog->setOption(QFileDialog::ShowDirsOnly);
              dialog->setLabelText(QFileDialog::Accept, prompt);
              setUpFileDialog(dialog);
              // Shared by both handlers, which run after this function has returned. It makes sure
              // a chosen folder isn't followed by an empty answer when the dialog finishes; a
              // cancelled dialog gives just the empty one.
              auto answered = std::make_shared<bool>(false);
              QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [chosen, answered](const QString &folder) {
                  *answered = true;
                  chosen(folder);
              });
              QObject::connect(dialog, &QDialog::finished, dialog, [chosen, answered](int) {
                  if (!*answered)
                      chosen(std::nullopt);
              });
              FloatingWindow::stepBackWhileOpen(dialog);
              dialog->open();
          };
    controller.setServices(services);
    PaneViewRegistry::registerView(SettingsPane::dropShelf,
                                   [&controller] { return new DropShelfSettingsView(controller); });
}

} // namespace qb

#include "moc_ShelfPanel.cpp"
