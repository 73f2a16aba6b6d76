/*
 * Holds the grants, running programs and per-area offers of a simulated desktop in memory and
 * answers permission questions from them. Setters write the state, and the overrides read it back
 * under one mutex, so both sides may run on different threads. Two calls also leave a trace for
 * tests: automation questions are counted and opened settings areas are listed. The mutex is not
 * recursive, so a method must not call another locking method while it holds the lock.
 */
#include "SimDesktop.h"

namespace qb {

void SimDesktop::setAccessibilityTrusted(bool trusted)
{
    QMutexLocker lock(&m_lock);
    m_accessibility = trusted;
}

void SimDesktop::setScreenCaptureAllowed(bool allowed)
{
    QMutexLocker lock(&m_lock);
    m_screenCapture = allowed;
}

void SimDesktop::setFullDiskAccess(bool granted)
{
    QMutexLocker lock(&m_lock);
    m_fullDisk = granted;
}

void SimDesktop::setAutomation(DesktopAutomationAnswer answer)
{
    QMutexLocker lock(&m_lock);
    m_automation = answer;
}

void SimDesktop::addProgram(const SimProgram &program)
{
    QMutexLocker lock(&m_lock);
    m_programs.append(program);
}

void SimDesktop::removeProgram(const QString &bundleIdentifier)
{
    QMutexLocker lock(&m_lock);
    // Drops every entry with this identifier, since addProgram() appends without looking for
    // duplicates; program() would find the first one added.
    m_programs.removeIf([&](const SimProgram &p) { return p.bundleIdentifier == bundleIdentifier; });
}

std::optional<SimProgram> SimDesktop::program(const QString &bundleIdentifier) const
{
    QMutexLocker lock(&m_lock);
    for (const SimProgram &p : m_programs)
        if (p.bundleIdentifier == bundleIdentifier)
            return p;
    return std::nullopt;
}

void SimDesktop::setOffer(const QString &area, bool hasSettings, bool canRequest, const QString &note)
{
    QMutexLocker lock(&m_lock);
    m_offers.insert(area, {hasSettings, canRequest, note});
}

bool SimDesktop::hasPrivacySettings(const QString &area) const
{
    QMutexLocker lock(&m_lock);
    // An area without an entry yields a default Offer, whose flags are both true and whose note is
    // empty; canRequest() and note() rely on the same fallback.
    return m_offers.value(area).hasSettings;
}

bool SimDesktop::canRequest(const QString &area) const
{
    QMutexLocker lock(&m_lock);
    return m_offers.value(area).canRequest;
}

QString SimDesktop::note(const QString &area) const
{
    QMutexLocker lock(&m_lock);
    return m_offers.value(area).note;
}

void SimDesktop::setAutomationSignature(const QString &signature)
{
    QMutexLocker lock(&m_lock);
    m_automationSignature = signature;
}

QString SimDesktop::automationSignature() const
{
    QMutexLocker lock(&m_lock);
    return m_automationSignature;
}

int SimDesktop::automationQueries() const
{
    QMutexLocker lock(&m_lock);
    return m_automationQueries;
}

QStringList SimDesktop::openedSettings() const
{
    QMutexLocker lock(&m_lock);
    return m_openedSettings;
}

bool SimDesktop::accessibilityTrusted() const
{
    QMutexLocker lock(&m_lock);
    return m_accessibility;
}

bool SimDesktop::screenCaptureAllowed() const
{
    QMutexLocker lock(&m_lock);
    return m_screenCapture;
}

bool SimDesktop::fullDiskAccess() const
{
    QMutexLocker lock(&m_lock);
    return m_fullDisk;
}

DesktopAutomationAnswer SimDesktop::fileManagerAutomation(bool prompt)
{
    // Looked up before the lock is taken, because program() locks the same mutex and would
    // deadlock under it.
    const bool running = program(QString::fromLatin1(kFileManagerId)).has_value();
    QMutexLocker lock(&m_lock);
    // Counts questions that find the file manager not running, too. From notDetermined, asking
    // with prompt false, true, false answers notDetermined, granted, granted and leaves the count
    // at 3.
    ++m_automationQueries;
    if (!running)
        return DesktopAutomationAnswer::targetNotRunning;
    // Asking settles an unasked permission as granted, the user's usual answer.
    if (prompt && m_automation == DesktopAutomationAnswer::notDetermined)
        m_automation = DesktopAutomationAnswer::granted;
    return m_automation;
}

bool SimDesktop::openPrivacySettings(const QString &area)
{
    QMutexLocker lock(&m_lock);
    // Records the areas in call order, repeats included, whatever setOffer() said about them.
    m_openedSettings.append(area);
    return true;
}

} // namespace qb
