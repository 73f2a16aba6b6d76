/*
 * Wraps the compression form in a top-level window and links it to the controller. The form is
 * disposable: a language change builds another one from the same model, so typed choices survive.
 * Closing can start from the controller or from the close box, and a flag tells the two apart.
 */
#include "CompressDialogHost.h"

#include "CompressDialogView.h"
#include "Loc.h"
#include "WorkAreaPlacement.h"

#include <QCloseEvent>
#include <QVBoxLayout>

namespace qb {

CompressDialogHost::CompressDialogHost(CompressDialogModel &model, Engines &engines, CompressDialogActions actions)
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint)
    , m_model(model)
    , m_engines(engines)
    , m_actions(actions)
    , m_closed(std::move(actions.closed))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    makeView();
    // The form is made again in the new language; the choices live in the model.
    connect(&Loc::shared(), &Loc::appLanguageChanged, this, &CompressDialogHost::makeView);
}

void CompressDialogHost::makeView()
{
    setWindowTitle(localized(QStringLiteral("Tạo file nén")));
    auto *fresh = new CompressDialogView(m_model, m_engines, m_actions.cancel, m_actions.confirm, this);
    if (m_view) {
        // replaceWidget hands back the old layout item, which the caller must delete; the old form
        // is a separate object and is deleted after it.
        delete layout()->replaceWidget(m_view, fresh);
        delete m_view;
    } else {
        layout()->addWidget(fresh);
    }
    m_view = fresh;
    setFixedSize(m_view->size());
}

void CompressDialogHost::present()
{
    WorkAreaPlacement::place(this, size());
    show();
    raise();
    activateWindow();
}

void CompressDialogHost::close()
{
    // Must be set before QWidget::close(), which runs closeEvent before it returns; otherwise the
    // controller would be told of a close it asked for.
    m_closing = true;
    QWidget::close();
}

void CompressDialogHost::closeEvent(QCloseEvent *event)
{
    event->accept();
    // The controller let this window go already when it closed it; only the close box is news.
    if (!m_closing && m_closed)
        m_closed();
}

void installCompressDialogWindow()
{
    CompressDialogController::setWindowFactory(
        [](CompressDialogModel &model, Engines &engines, CompressDialogActions actions) {
            // The window has no parent widget, so the returned pointer is its sole owner.
            return std::unique_ptr<CompressDialogWindow>(new CompressDialogHost(model, engines, std::move(actions)));
        });
}

} // namespace qb

#include "moc_CompressDialogHost.cpp"
