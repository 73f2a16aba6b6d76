#pragma once

#include "FeatureHub.h"
#include "StatusItem.h"

#include <QObject>
#include <QPointer>
#include <memory>

namespace qb {

class PlatformDesktop;
class PreviewPanel;
class TallowinController;

// The program's feature hub: calls each subsystem's controller in the frame's order.
class AppFeatures final : public QObject, public FeatureHub
{
    Q_OBJECT
public:
    explicit AppFeatures(QObject *parent = nullptr);
    ~AppFeatures() override;

    void setupStatusItem() override;
    void refreshStatusItem() override;
    void startFeatures() override;
    void reapplyTrustedFeatures() override;
    void stopFeatures() override;
    void startUpdateChecker() override;
    void showSettings() override;

    StatusItem *statusItem() const { return m_statusItem; }

private:
    void installDesktop();
    void installPurgeSteps();
    void installFeatureOverview();
    void installCompressDialog();

    QPointer<StatusItem> m_statusItem;
    std::unique_ptr<PlatformDesktop> m_desktop;
    // Declared before the controller, which releases it when it goes.
    std::unique_ptr<PreviewPanel> m_previewPanel;
    std::unique_ptr<TallowinController> m_previews; // after the desktop: it uses its services
};

} // namespace qb
