#pragma once

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <optional>

namespace qb {

// What went wrong with the settings file, for the user to see.
struct DefaultsProblem {
    enum class Kind { none, writeFailed, setAside, unreadable };
    Kind kind = Kind::none;
    QString path; // the settings file, or where a damaged one was moved
    QString reason; // the system's words
    bool operator==(const DefaultsProblem &) const = default;
};

// A typed key-value store kept in one XML property list per program, rewritten atomically on
// every change. A missing value, or one stored with another type, reads as the caller's default.
// Several processes may share the file: each change is merged into what is on disk under a
// lock, so keys another process wrote since are kept and keys removed here stay removed.
class DefaultsStore final : public QObject
{
    Q_OBJECT
public:
    explicit DefaultsStore(const QString &filePath, QObject *parent = nullptr);

    // The store of this program: $XDG_CONFIG_HOME/quillbrook/<application name>.plist.
    static DefaultsStore &standard();
    // Replaces the program's store (tests); nullptr goes back to the file-backed one.
    static void setStandard(DefaultsStore *store);

    QString filePath() const { return m_path; }
    bool contains(const QString &key) const;
    std::optional<QVariant> object(const QString &key) const;

    bool boolValue(const QString &key, bool fallback) const;
    qint64 integer(const QString &key, qint64 fallback) const;
    double doubleValue(const QString &key, double fallback) const;
    QString string(const QString &key, const QString &fallback = {}) const;
    std::optional<QString> stringIfPresent(const QString &key) const;
    std::optional<QStringList> stringList(const QString &key) const;
    QByteArray data(const QString &key, const QByteArray &fallback = {}) const;
    QVariantMap dictionary(const QString &key, const QVariantMap &fallback = {}) const;

    void setBool(const QString &key, bool value);
    void setInteger(const QString &key, qint64 value);
    void setDouble(const QString &key, double value);
    void setString(const QString &key, const QString &value);
    void setStringList(const QString &key, const QStringList &value);
    void setData(const QString &key, const QByteArray &value);
    void setDictionary(const QString &key, const QVariantMap &value);
    void remove(const QString &key);

    // False when the last write failed (disk full, read-only folder); values stay in memory
    // and are written again with the next change.
    bool lastWriteSucceeded() const;
    DefaultsProblem problem() const;

signals:
    void changed(const QString &key);
    // A new problem, or the end of one; may be emitted on any thread that changes a value.
    void problemChanged();

private:
    void load();
    void put(const QString &key, const QVariant &value);
    void change(const QString &key, const std::optional<QVariant> &value);
    bool save(); // with m_mutex held
    bool setProblem(const DefaultsProblem &problem); // with m_mutex held; true when it changed

    QString m_path;
    mutable QMutex m_mutex;
    QVariantMap m_values;
    // Changes not yet on disk: a value set, or nullopt for a key removed.
    QHash<QString, std::optional<QVariant>> m_pending;
    bool m_lastWriteOk = true;
    DefaultsProblem m_problem;
};

} // namespace qb
