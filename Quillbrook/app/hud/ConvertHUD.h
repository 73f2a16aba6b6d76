#pragma once

#include "ConvertError.h"
#include "ConvertProgress.h"
#include "HUDModel.h"
#include "HUDPanel.h"
#include "LiveText.h"
#include "Scheduler.h"

#include <QList>
#include <QObject>
#include <QUrl>
#include <functional>
#include <memory>

namespace qb {

// The shared floating result panel of file jobs (conversions, archive jobs): progress while a
// job runs, then its outcome, hidden again after a delay that depends on the outcome. Its texts
// are made again when the interface language changes while it shows them. GUI thread only.
class ConvertHUD final : public QObject, public ConvertProgress
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConvertHUD)
public:
    static constexpr Seconds kSuccessDelay = 5s;
    static constexpr Seconds kFailureDelay = 9s;
    static constexpr Seconds kInfoDelay = 4s;

    static ConvertHUD &shared();
    explicit ConvertHUD(QObject *parent = nullptr);
    ~ConvertHUD() override;

    // Where the panel window comes from; without a factory the model is kept but nothing shows.
    static void setPanelFactory(HUDPanelFactory factory);

    HUDModel &model() { return m_model; }
    HUDPanel *panel() const { return m_panel.get(); }
    bool isHidePending() const { return m_hideWork.isActive(); }

    // `cancel`, when given, is what the panel's close button does while the job works.
    void begin(int total, const LiveText &targetName, const QString &detail, std::function<void()> cancel = {});
    // The running job's progress (the conversion run reports through this).
    void update(int done, int total, const LiveText &detail) override;
    // `notes` (what the job left out or changed, such as special files dropped from an
    // archive) follow the first output's name on success.
    void finish(const QList<QUrl> &outputs, const QList<ConvertFailure> &failures, int movedToTrash, int converted,
                const LiveText &targetName, const QList<LiveText> &notes = {});
    void showMessage(const LiveText &title, const LiveText &detail);
    // Releases the panel (quit, free-now relief); the model stays.
    void hide();
    // The timed hide and the close button: out of sight, kept for the next show.
    void dismiss();
    void revealOutputs();
    // Stops the running job through the action `begin` was given (once); the panel stays until
    // the job finishes, and then says it was cancelled.
    void cancelJob();

private:
    void show(Seconds hideDelay, bool stay);
    void closePressed();
    // The model's title and detail made from what the panel was told, in the language of the moment.
    void tell(LiveText title, LiveText detail);
    void retell();

    HUDModel m_model;
    std::unique_ptr<HUDPanel> m_panel;
    ScheduledTask m_hideWork;
    std::function<void()> m_cancel;
    bool m_cancelled = false; // the user stopped the running job
    LiveText m_title;
    LiveText m_detail;
};

} // namespace qb
