#include "CompressDialogHost.h"

#include "CompressDialogView.h"
#include "Loc.h"
#include "WorkAreaPlacement.h"

#include <QCloseEvent>
#include <QVBoxLayout>

namespace qb {

CompressDialogHost::CompressDialogHost(CompressDialogModel &model, Engines &engines, CompressDialogActions actions)
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint)
    , m_closed(std::move(actions.closed))
{
    setWindowTitle(localized(QStringLiteral("Tạo file nén")));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new CompressDialogView(model, engines, std::move(actions.cancel), std::move(actions.confirm), this);
    layout->addWidget(m_view);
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
            return std::unique_ptr<CompressDialogWindow>(new CompressDialogHost(model, engines, std::move(actions)));
        });
}

} // namespace qb
