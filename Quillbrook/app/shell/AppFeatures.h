/*
 * Declares the hub that owns the subsystem controllers behind the frame's FeatureHub calls.
 * Forward declarations keep the controllers' headers out of this one, so the destructor must be
 * defined where those types are complete. Owned members are destroyed in reverse order of
 * declaration, which makes that order part of the design.
 */
#pragma once

#include "FeatureHub.h"
#include "StatusItem.h"

#include <QObject>
#include <QPointer>
#include <memory>

namespace qb {

class FinderContext;
class PlatformDesktop;
class EventTapManager;
class SearchController;
class PreviewPanel;
class SwitcherPanel;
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
    // Dereferences the pointer without a check, as does previews(): call either only once its
    // controller exists.
    SearchController &quickSearch() const { return *m_quickSearch; }
    TallowinController &previews() const { return *m_previews; }

private:
    void installDesktop();
    void installPurgeSteps();
    void installFeatureOverview();
    void installCompressDialog();
    void installDonut();
    void installQuickSearch();
    void installDropShelf();
    void startDropShelf();

    // Turns null by itself when the item is deleted, so statusItem() can return null.
    QPointer<StatusItem> m_statusItem;
    // Destroyed last of the owned objects, after the key tap, the previews and the panels.
    std::unique_ptr<PlatformDesktop> m_desktop;
    std::unique_ptr<FinderContext> m_finder;
    std::unique_ptr<SearchController> m_quickSearch;
    // Declared before the controller, which releases them when it goes.
    std::unique_ptr<PreviewPanel> m_previewPanel;
    std::unique_ptr<SwitcherPanel> m_switcherPanel;
    std::unique_ptr<TallowinController> m_previews; // after the desktop: it uses its services
    std::unique_ptr<EventTapManager> m_keyTap;
};

} // namespace qb
