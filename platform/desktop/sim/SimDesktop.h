#pragma once

#include "DesktopPermissions.h"
#include "SimElement.h"

#include <QHash>
#include <QMutex>
#include <QStringList>

namespace qb {

// A running program of the simulated desktop: its identifier, name and application element.
struct SimProgram {
    QString bundleIdentifier;
    QString name;
    std::shared_ptr<SimElement> element;
};

// The simulated desktop: the programs that run and the grants the user gave this program.
// Tests drive it; the program starts it empty with nothing granted.
class SimDesktop final : public DesktopPermissions
{
public:
    void setAccessibilityTrusted(bool trusted);
    void setScreenCaptureAllowed(bool allowed);
    void setFullDiskAccess(bool granted);
    // What the file manager's automation answer is once the user has been asked.
    void setAutomation(DesktopAutomationAnswer answer);
    // What automationSignature() says; empty (the start): nothing to tell.
    void setAutomationSignature(const QString &signature);
    void addProgram(const SimProgram &program);
    void removeProgram(const QString &bundleIdentifier);
    std::optional<SimProgram> program(const QString &bundleIdentifier) const;

    // What the desktop offers for one area: settings to open, asking from the program, a note.
    // Unset areas offer both buttons and no note.
    void setOffer(const QString &area, bool hasSettings, bool canRequest, const QString &note = {});

    int automationQueries() const;
    QStringList openedSettings() const;

    bool accessibilityTrusted() const override;
    bool screenCaptureAllowed() const override;
    bool fullDiskAccess() const override;
    DesktopAutomationAnswer fileManagerAutomation(bool prompt) override;
    QString automationSignature() const override;
    bool openPrivacySettings(const QString &area) override;
    bool hasPrivacySettings(const QString &area) const override;
    bool canRequest(const QString &area) const override;
    QString note(const QString &area) const override;

    static constexpr const char *kFileManagerId = "org.freedesktop.FileManager1";

private:
    mutable QMutex m_lock;
    bool m_accessibility = false;
    bool m_screenCapture = false;
    bool m_fullDisk = false;
    DesktopAutomationAnswer m_automation = DesktopAutomationAnswer::notDetermined;
    QList<SimProgram> m_programs;
    int m_automationQueries = 0;
    QString m_automationSignature;
    QStringList m_openedSettings;
    struct Offer {
        bool hasSettings = true;
        bool canRequest = true;
        QString note;
    };
    QHash<QString, Offer> m_offers;
};

} // namespace qb
