#pragma once

#include "FeatureHub.h"
#include "StatusItem.h"

#include <QObject>
#include <QPointer>

namespace qb {

// The program's feature hub: calls each subsystem's controller in the frame's order.
class AppFeatures final : public QObject, public FeatureHub
{
    Q_OBJECT
public:
    explicit AppFeatures(QObject *parent = nullptr);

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
};

} // namespace qb
