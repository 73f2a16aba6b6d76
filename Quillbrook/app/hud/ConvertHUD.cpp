#include "ConvertHUD.h"

#include "FileReveal.h"
#include "HUDPlacement.h"
#include "Loc.h"
#include "Runtime.h"

#include <QFileInfo>
#include <QPointer>

namespace qb {
namespace {

HUDPanelFactory &panelFactory()
{
    static HUDPanelFactory factory;
    return factory;
}

} // namespace

ConvertHUD &ConvertHUD::shared()
{
    static ConvertHUD *instance = new ConvertHUD;
    return *instance;
}

ConvertHUD::ConvertHUD(QObject *parent)
    : QObject(parent)
{ }

ConvertHUD::~ConvertHUD() = default;

void ConvertHUD::setPanelFactory(HUDPanelFactory factory)
{
    panelFactory() = std::move(factory);
}

void ConvertHUD::begin(int total, const QString &targetName, const QString &detail, std::function<void()> cancel)
{
    m_cancel = std::move(cancel);
    m_model.setCancellable(bool(m_cancel));
    m_model.setState(HUDModel::State::working);
    m_model.setTitle(localizedFormat(QStringLiteral("Đang chuyển sang %@…"), {targetName}));
    m_model.setDetail(detail);
    m_model.setProgress(0, qMax(total, 1));
    m_model.setOutputs({});
    show(0, true);
}

void ConvertHUD::update(int done, int total, const QString &detail)
{
    if (m_model.state() != HUDModel::State::working)
        return;
    m_model.setProgress(done, qMax(total, 1));
    if (!detail.isEmpty())
        m_model.setDetail(detail);
    // The free-now relief may have released the panel while this job ran; its next report
    // brings the panel back rather than leaving the job invisible.
    if (!m_panel)
        show(0, true);
}

void ConvertHUD::finish(const QList<QUrl> &outputs, const QList<ConvertFailure> &failures, int movedToTrash,
                        int converted, const QString &targetName, const QStringList &notes)
{
    m_cancel = nullptr;
    m_model.setCancellable(false);
    m_model.setOutputs(outputs);
    if (!failures.isEmpty()) {
        m_model.setState(HUDModel::State::failure);
        m_model.setTitle(converted <= 0
                             ? localized(QStringLiteral("Không chuyển đổi được"))
                             : localizedCount(QStringLiteral("Xong %@ file, lỗi %@ file"), converted,
                                               {QString::number(converted), QString::number(failures.size())}));
        m_model.setDetail(failures.first().name + QStringLiteral(": ") + failures.first().message);
        show(kFailureDelay, false);
        return;
    }
    if (converted <= 0 && outputs.isEmpty()) {
        // Nothing converted and nothing failed is no success: say so plainly.
        m_model.setState(HUDModel::State::info);
        m_model.setTitle(localized(QStringLiteral("Không có file nào được chuyển đổi")));
        m_model.setDetail(QString());
        show(kInfoDelay, false);
        return;
    }
    m_model.setState(HUDModel::State::success);
    m_model.setTitle(converted == 1 ? localizedFormat(QStringLiteral("Đã chuyển sang %@"), {targetName})
                                    : localizedCount(QStringLiteral("Đã chuyển %@ file sang %@"), converted,
                                                      {QString::number(converted), targetName}));
    QString detail;
    if (!outputs.isEmpty()) {
        const QString name = QFileInfo(outputs.first().toLocalFile()).fileName();
        detail = movedToTrash > 0 ? localizedFormat(QStringLiteral("%@ · file gốc đã vào Thùng rác"), {name}) : name;
    }
    if (!notes.isEmpty())
        detail += (detail.isEmpty() ? QString() : QStringLiteral("\n")) + notes.join(QStringLiteral("; "));
    m_model.setDetail(detail);
    show(kSuccessDelay, false);
}

void ConvertHUD::showMessage(const QString &title, const QString &detail)
{
    m_cancel = nullptr;
    m_model.setCancellable(false);
    m_model.setState(HUDModel::State::info);
    m_model.setTitle(title);
    m_model.setDetail(detail);
    m_model.setOutputs({});
    show(kInfoDelay, false);
}

void ConvertHUD::hide()
{
    m_hideWork.cancel();
    if (!m_panel)
        return;
    m_panel->orderOut();
    m_panel.reset();
}

void ConvertHUD::dismiss()
{
    m_hideWork.cancel();
    if (m_panel)
        m_panel->orderOut();
}

void ConvertHUD::revealOutputs()
{
    revealFiles(m_model.outputs());
    dismiss();
}

void ConvertHUD::cancelJob()
{
    if (m_model.state() != HUDModel::State::working || !m_cancel)
        return;
    const std::function<void()> cancel = std::exchange(m_cancel, nullptr);
    m_model.setCancellable(false);
    m_model.setDetail(localized(QStringLiteral("Đang huỷ…")));
    cancel();
}

void ConvertHUD::closePressed()
{
    if (m_model.state() == HUDModel::State::working)
        cancelJob();
    else
        dismiss();
}

void ConvertHUD::show(double hideDelay, bool stay)
{
    m_hideWork.cancel();
    if (!m_panel && panelFactory()) {
        QPointer<ConvertHUD> self(this);
        m_panel = panelFactory()(
            m_model,
            [self] {
                if (self)
                    self->revealOutputs();
            },
            [self] {
                if (self)
                    self->closePressed();
            });
    }
    if (m_panel) {
        QSize size = m_panel->fittingSize();
        if (size.isEmpty())
            size = QSize(420, 100);
        m_panel->showAt(hudFrameOnCurrentScreen(size));
    }
    if (!stay)
        m_hideWork.start(scheduler(), hideDelay, this, [this] { dismiss(); });
}

} // namespace qb
