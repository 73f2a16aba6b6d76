/*
 * Drives the floating panel that reports a conversion job: its progress, then how it ended. Calls
 * fill a model, and show() creates the panel on demand through an installed factory and places it
 * on the current screen. A job runs through begin, any number of updates and one finish; finish
 * and showMessage also start a timer that dismisses the panel. Texts are kept as LiveText so that
 * they can be evaluated again when the language changes. The panel's buttons come back through
 * revealOutputs and closePressed.
 */
#include "ConvertHUD.h"

#include "FileReveal.h"
#include "HUDPlacement.h"
#include "Loc.h"
#include "Runtime.h"

#include <QFileInfo>
#include <QPointer>

namespace qb {
namespace {

// One factory serves all instances. Until one is installed it is empty, and show() then updates no
// panel while the model still follows the job.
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
{
    connect(&Loc::shared(), &Loc::appLanguageChanged, this, &ConvertHUD::retell);
}

ConvertHUD::~ConvertHUD() = default;

void ConvertHUD::setPanelFactory(HUDPanelFactory factory)
{
    panelFactory() = std::move(factory);
}

void ConvertHUD::tell(LiveText title, LiveText detail)
{
    m_title = std::move(title);
    m_detail = std::move(detail);
    retell();
}

// Evaluates the stored texts afresh, which is why the lambdas given to tell() capture values such
// as counts and not finished strings.
void ConvertHUD::retell()
{
    m_model.setTitle(m_title.text());
    m_model.setDetail(m_detail.text());
}

void ConvertHUD::begin(int total, const LiveText &targetName, const QString &detail, std::function<void()> cancel)
{
    // Clears what the previous job left behind: a cancelled flag still set would make this job's
    // finish report a cancellation.
    m_cancel = std::move(cancel);
    m_cancelled = false;
    m_model.setCancellable(bool(m_cancel));
    m_model.setState(HUDModel::State::working);
    tell(
        LiveText([targetName] { return localizedFormat(QStringLiteral("Đang chuyển sang %@…"), {targetName.text()}); }),
        detail);
    // The total is at least 1, so a job announced with 0 files shows 0 of 1 and no progress
    // fraction divides by zero.
    m_model.setProgress(0, qMax(total, 1));
    m_model.setOutputs({});
    show(0s, true);
}

// A report that arrives after finish or showMessage is dropped, so it cannot overwrite the final
// message. An empty detail keeps the previous one.
void ConvertHUD::update(int done, int total, const LiveText &detail)
{
    if (m_model.state() != HUDModel::State::working)
        return;
    m_model.setProgress(done, qMax(total, 1));
    if (!detail.text().isEmpty())
        tell(m_title, detail);
    // The free-now relief may have released the panel while this job ran; its next report
    // brings the panel back rather than leaving the job invisible.
    if (!m_panel)
        show(0s, true);
}

// The outcomes are tested in order: cancelled, failed, nothing done, success. A cancelled job with
// failures therefore counts as cancelled, and a single failure outweighs all successes: 3
// converted and 2 failed reads as 3 done, 2 failed, with the first failure as the detail.
void ConvertHUD::finish(const QList<QUrl> &outputs, const QList<ConvertFailure> &failures, int movedToTrash,
                        int converted, const LiveText &targetName, const QList<LiveText> &notes)
{
    m_cancel = nullptr;
    m_model.setCancellable(false);
    m_model.setOutputs(outputs);
    // Reads and resets the flag in one step, so it applies to this job only.
    if (std::exchange(m_cancelled, false)) {
        // Stopped by the user: no failure, and what was done before the stop can be shown.
        m_model.setState(HUDModel::State::info);
        tell(LocalizedText{QStringLiteral("Đã huỷ")}, LiveText([converted] {
                 return converted <= 0 ? localized(QStringLiteral("Chưa có file nào được tạo"))
                                       : localizedCount(QStringLiteral("Đã xong %@ file trước khi huỷ"), converted,
                                                        {countText(converted)});
             }));
        show(kInfoDelay, false);
        return;
    }
    if (!failures.isEmpty()) {
        m_model.setState(HUDModel::State::failure);
        const int failed = int(failures.size());
        tell(LiveText([converted, failed] {
                 return converted <= 0 ? localized(QStringLiteral("Không chuyển đổi được"))
                                       : localizedCount(QStringLiteral("Xong %@ file, lỗi %@ file"), converted,
                                                        {countText(converted), countText(failed)});
             }),
             LiveText([first = failures.first()] { return first.name + QStringLiteral(": ") + first.message.text(); }));
        show(kFailureDelay, false);
        return;
    }
    // Both conditions are needed: a job that counts nothing converted but still has outputs goes
    // on to the success message.
    if (converted <= 0 && outputs.isEmpty()) {
        // Nothing converted and nothing failed is no success: say so plainly.
        m_model.setState(HUDModel::State::info);
        tell(LocalizedText{QStringLiteral("Không có file nào được chuyển đổi")}, QString());
        show(kInfoDelay, false);
        return;
    }
    m_model.setState(HUDModel::State::success);
    const QString name = outputs.isEmpty() ? QString() : QFileInfo(outputs.first().toLocalFile()).fileName();
    tell(LiveText([converted, targetName] {
             return converted == 1 ? localizedFormat(QStringLiteral("Đã chuyển sang %@"), {targetName.text()})
                                   : localizedCount(QStringLiteral("Đã chuyển %@ file sang %@"), converted,
                                                    {countText(converted), targetName.text()});
         }),
         LiveText([name, movedToTrash, notes] {
             // For a.png with one original in the trash and two notes, the first line is the name
             // with the trash remark and the second is both notes joined by a semicolon. Without a
             // name the notes come first, with no empty line above them.
             QString detail = name;
             if (!name.isEmpty() && movedToTrash > 0)
                 detail = localizedFormat(QStringLiteral("%@ · file gốc đã vào Thùng rác"), {name});
             if (!notes.isEmpty())
                 detail += (detail.isEmpty() ? QString() : QStringLiteral("\n"))
                     + textsOf(notes).join(QStringLiteral("; "));
             return detail;
         }));
    show(kSuccessDelay, false);
}

void ConvertHUD::showMessage(const LiveText &title, const LiveText &detail)
{
    m_cancel = nullptr;
    m_model.setCancellable(false);
    m_model.setState(HUDModel::State::info);
    tell(title, detail);
    m_model.setOutputs({});
    show(kInfoDelay, false);
}

// Destroys the panel, so the next show() builds a new one; dismiss() only takes it off the screen
// and keeps it for reuse.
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

// Ends in dismiss(), not hide(), because the panel itself calls this and must not be destroyed
// inside its own callback.
void ConvertHUD::revealOutputs()
{
    revealFiles(m_model.outputs());
    dismiss();
}

void ConvertHUD::cancelJob()
{
    if (m_model.state() != HUDModel::State::working || !m_cancel)
        return;
    // The callback is moved out before it runs, so a second press finds none and returns, and a
    // finish called from inside it cannot destroy the function being executed. The flag is set
    // first for the same reason: that finish must already see it.
    const std::function<void()> cancel = std::exchange(m_cancel, nullptr);
    m_model.setCancellable(false);
    m_cancelled = true;
    tell(m_title, LocalizedText{QStringLiteral("Đang huỷ…")});
    cancel();
}

void ConvertHUD::closePressed()
{
    // While a job works, closing means asking it to stop. The panel stays up until finish reports
    // the end, and a job without a cancel callback ignores the press.
    if (m_model.state() == HUDModel::State::working)
        cancelJob();
    else
        dismiss();
}

void ConvertHUD::show(Seconds hideDelay, bool stay)
{
    // Stops the timer of an earlier message, which could otherwise dismiss the panel in the middle
    // of a new job.
    m_hideWork.cancel();
    if (!m_panel && panelFactory()) {
        // The panel's callbacks check this guarded pointer, so they do nothing once the HUD is
        // gone.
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
        // A panel that reports no usable size yet is placed as 420 × 100.
        QSize size = m_panel->fittingSize();
        if (size.isEmpty())
            size = QSize(420, 100);
        m_panel->showAt(hudFrameOnCurrentScreen(size));
    }
    if (!stay)
        m_hideWork.start(scheduler(), hideDelay, this, [this] { dismiss(); });
}

} // namespace qb

#include "moc_ConvertHUD.cpp"
