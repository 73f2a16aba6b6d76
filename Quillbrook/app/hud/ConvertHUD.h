#pragma once

#include "ConvertError.h"
#include "ConvertProgress.h"
#include "HUDModel.h"
#include "HUDPanel.h"
#include "Scheduler.h"

#include <QList>
#include <QObject>
#include <QUrl>
#include <memory>

namespace qb {

// The shared floating result panel of file jobs (conversions, archive jobs): progress while a
// job runs, then its outcome, hidden again after a delay that depends on the outcome.
// GUI thread only.
class ConvertHUD final : public QObject, public ConvertProgress
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConvertHUD)
public:
    static constexpr double kSuccessDelay = 5.0;
    static constexpr double kFailureDelay = 9.0;
    static constexpr double kInfoDelay = 4.0;

    static ConvertHUD &shared();
    explicit ConvertHUD(QObject *parent = nullptr);
    ~ConvertHUD() override;

    // Where the panel window comes from; without a factory the model is kept but nothing shows.
    static void setPanelFactory(HUDPanelFactory factory);

    HUDModel &model() { return m_model; }
    HUDPanel *panel() const { return m_panel.get(); }
    bool isHidePending() const { return m_hideWork.isActive(); }

    void begin(int total, const QString &targetName, const QString &detail);
    // The running job's progress (the conversion run reports through this).
    void update(int done, int total, const QString &detail) override;
    void finish(const QList<QUrl> &outputs, const QList<ConvertFailure> &failures, int movedToTrash, int converted,
                const QString &targetName);
    void showMessage(const QString &title, const QString &detail);
    // Releases the panel (quit, free-now relief); the model stays.
    void hide();
    // The timed hide and the close button: out of sight, kept for the next show.
    void dismiss();
    void revealOutputs();

private:
    void show(double hideDelay, bool stay);

    HUDModel m_model;
    std::unique_ptr<HUDPanel> m_panel;
    ScheduledTask m_hideWork;
};

} // namespace qb
