#pragma once

#include <QObject>
#include <functional>

namespace qb {

struct PermissionState {
    bool accessibility = false;
    bool screenRecording = false;
    bool fullDiskAccess = false;
};

// The program's permissions as the desktop reports them. Refreshes are skipped while a menu
// is open; observers hear only real changes.
class Permissions final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool accessibility READ accessibility NOTIFY accessibilityChanged)
    Q_PROPERTY(bool screenRecording READ screenRecording NOTIFY screenRecordingChanged)
    Q_PROPERTY(bool fullDiskAccess READ fullDiskAccess NOTIFY fullDiskAccessChanged)
public:
    static Permissions &shared();
    explicit Permissions(QObject *parent = nullptr);

    bool accessibility() const { return m_state.accessibility; }
    bool screenRecording() const { return m_state.screenRecording; }
    bool fullDiskAccess() const { return m_state.fullDiskAccess; }

    // Where the state comes from; the desktop layer installs its source.
    void setSource(std::function<PermissionState()> source) { m_source = std::move(source); }
    void refresh();

signals:
    void accessibilityChanged(bool);
    void screenRecordingChanged(bool);
    void fullDiskAccessChanged(bool);

private:
    std::function<PermissionState()> m_source;
    PermissionState m_state;
};

} // namespace qb
