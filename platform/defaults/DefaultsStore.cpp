/*
 * Keeps settings in memory and writes the file again on each change. Getters take a copy of the
 * value under the mutex and then check its type, falling back when it does not fit. Setters and
 * remove() all go through change(), which updates memory, notes the change as pending and calls
 * save(). There the pending changes are laid over what the disk holds now, and they are dropped
 * only once the write succeeds. Signals go out after the mutex is released.
 */
#include "DefaultsStore.h"

#include "AppPaths.h"
#include "DefaultsFile.h"

#include <QCoreApplication>
#include <cmath>

namespace qb {
namespace {
// Not owned: whoever sets a store here keeps it alive until it is replaced or reset to nullptr.
DefaultsStore *g_standard = nullptr;

// Bool is left out on purpose, so a stored true does not read as the number 1.
bool isInteger(const QVariant &v)
{
    const int t = v.typeId();
    return t == QMetaType::Int || t == QMetaType::LongLong || t == QMetaType::UInt || t == QMetaType::ULongLong;
}
} // namespace

DefaultsStore::DefaultsStore(const QString &filePath, QObject *parent)
    : QObject(parent)
    , m_path(filePath)
{
    load();
}

DefaultsStore &DefaultsStore::standard()
{
    if (g_standard)
        return *g_standard;
    // Created once, thread-safely, on whichever thread asks first; lives until the process ends.
    static DefaultsStore *fileStore = [] {
        // The name is read once, at the first call, so the application name has to be set before
        // that.
        const QString name = QCoreApplication::applicationName().isEmpty() ? QStringLiteral("Quillbrook")
                                                                           : QCoreApplication::applicationName();
        return new DefaultsStore(AppPaths::configFolder() + QLatin1Char('/') + name + QStringLiteral(".plist"));
    }();
    return *fileStore;
}

void DefaultsStore::setStandard(DefaultsStore *store)
{
    g_standard = store;
}

// Runs from the constructor, before another thread can know the object, so it takes no mutex. A
// missing file leaves the store empty without a problem, and no signal is sent: callers ask
// problem() afterwards.
void DefaultsStore::load()
{
    using Status = DefaultsFile::ReadResult::Status;
    const DefaultsFile::ReadResult file = DefaultsFile::read(m_path);
    if (file.status == Status::ok) {
        m_values = file.values;
    } else if (file.status == Status::damaged) {
        // Kept aside for the user; the store starts empty.
        const QString aside = DefaultsFile::setAside(m_path);
        // When the file could not be moved, the problem names its original path.
        setProblem({DefaultsProblem::Kind::setAside, aside.isEmpty() ? m_path : aside, file.reason});
    } else if (file.status == Status::unreadable) {
        setProblem({DefaultsProblem::Kind::unreadable, m_path, file.reason});
    }
}

bool DefaultsStore::contains(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    return m_values.contains(key);
}

// Returns a copy, so the result stays valid when another thread changes the store.
std::optional<QVariant> DefaultsStore::object(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    auto it = m_values.constFind(key);
    if (it == m_values.cend())
        return std::nullopt;
    return *it;
}

bool DefaultsStore::boolValue(const QString &key, bool fallback) const
{
    const auto v = object(key);
    if (!v)
        return fallback;
    if (v->typeId() == QMetaType::Bool)
        return v->toBool();
    // The integers 0 and 1 count as booleans; 2 or a stored 1.0 gives the fallback.
    if (isInteger(*v) && (v->toLongLong() == 0 || v->toLongLong() == 1))
        return v->toLongLong() == 1;
    return fallback;
}

qint64 DefaultsStore::integer(const QString &key, qint64 fallback) const
{
    const auto v = object(key);
    if (!v)
        return fallback;
    if (isInteger(*v))
        return v->toLongLong();
    if (v->typeId() == QMetaType::Double) {
        const double d = v->toDouble();
        // Only whole numbers convert: 3.0 reads as 3, while 3.5 gives the fallback. The bound
        // stays below the qint64 maximum of about 9.22e18, beyond which the cast would be
        // undefined.
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e18)
            return qint64(d);
    }
    return fallback;
}

// Integers are accepted too, though beyond 2^53 they may be rounded.
double DefaultsStore::doubleValue(const QString &key, double fallback) const
{
    const auto v = object(key);
    if (!v)
        return fallback;
    if (v->typeId() == QMetaType::Double || isInteger(*v))
        return v->toDouble();
    return fallback;
}

QString DefaultsStore::string(const QString &key, const QString &fallback) const
{
    return stringIfPresent(key).value_or(fallback);
}

std::optional<QString> DefaultsStore::stringIfPresent(const QString &key) const
{
    const auto v = object(key);
    if (!v || v->typeId() != QMetaType::QString)
        return std::nullopt;
    return v->toString();
}

// One item that is not a string rejects the whole list; an empty list is returned as empty, not as
// nullopt.
std::optional<QStringList> DefaultsStore::stringList(const QString &key) const
{
    const auto v = object(key);
    if (!v || (v->typeId() != QMetaType::QVariantList && v->typeId() != QMetaType::QStringList))
        return std::nullopt;
    QStringList out;
    for (const QVariant &item : v->toList()) {
        if (item.typeId() != QMetaType::QString)
            return std::nullopt;
        out.append(item.toString());
    }
    return out;
}

QByteArray DefaultsStore::data(const QString &key, const QByteArray &fallback) const
{
    const auto v = object(key);
    return v && v->typeId() == QMetaType::QByteArray ? v->toByteArray() : fallback;
}

QVariantMap DefaultsStore::dictionary(const QString &key, const QVariantMap &fallback) const
{
    const auto v = object(key);
    return v && v->typeId() == QMetaType::QVariantMap ? v->toMap() : fallback;
}

void DefaultsStore::setBool(const QString &key, bool value)
{
    put(key, value);
}
void DefaultsStore::setInteger(const QString &key, qint64 value)
{
    put(key, value);
}
void DefaultsStore::setDouble(const QString &key, double value)
{
    put(key, value);
}
void DefaultsStore::setString(const QString &key, const QString &value)
{
    put(key, value);
}
void DefaultsStore::setData(const QString &key, const QByteArray &value)
{
    put(key, value);
}
void DefaultsStore::setDictionary(const QString &key, const QVariantMap &value)
{
    put(key, value);
}

void DefaultsStore::setStringList(const QString &key, const QStringList &value)
{
    // Stored as a list of variants, one of the two forms stringList() accepts.
    put(key, QVariant(QVariantList(value.cbegin(), value.cend())));
}

void DefaultsStore::remove(const QString &key)
{
    {
        // The inner scope releases the mutex before change() locks it again; QMutex is not
        // recursive, so holding it would deadlock. A key not in memory causes neither a write nor
        // a signal.
        QMutexLocker lock(&m_mutex);
        if (!m_values.contains(key))
            return;
    }
    change(key, std::nullopt);
}

void DefaultsStore::put(const QString &key, const QVariant &value)
{
    change(key, value);
}

// A value sets the key, nullopt removes it. The mutex is held through the file write, so other
// threads wait for the disk, and changes from several threads are saved one after another.
void DefaultsStore::change(const QString &key, const std::optional<QVariant> &value)
{
    bool problemMoved = false;
    {
        QMutexLocker lock(&m_mutex);
        if (value)
            m_values.insert(key, *value);
        else
            m_values.remove(key);
        // One entry per key, so a later change replaces an earlier one that is still unsaved.
        m_pending.insert(key, value);
        // Compared after save(), which may set the problem more than once, so listeners get at
        // most one signal per change.
        const DefaultsProblem before = m_problem;
        save();
        problemMoved = !(before == m_problem);
    }
    // Emitted with the mutex released, so a directly connected slot may read or change the store.
    // It is sent even if the write failed, because the value in memory did change.
    emit changed(key);
    if (problemMoved)
        emit problemChanged();
}

// Also true before the first write.
bool DefaultsStore::lastWriteSucceeded() const
{
    QMutexLocker lock(&m_mutex);
    return m_lastWriteOk;
}

DefaultsProblem DefaultsStore::problem() const
{
    QMutexLocker lock(&m_mutex);
    return m_problem;
}

bool DefaultsStore::setProblem(const DefaultsProblem &problem)
{
    // An unchanged problem is not logged again, so repeated failures with the same reason give one
    // warning.
    if (problem == m_problem)
        return false;
    m_problem = problem;
    switch (problem.kind) {
    case DefaultsProblem::Kind::none: break;
    case DefaultsProblem::Kind::writeFailed:
        qWarning("Quillbrook: could not save settings to %s: %s; changes last until the program quits",
                 qPrintable(problem.path), qPrintable(problem.reason));
        break;
    case DefaultsProblem::Kind::setAside:
        qWarning("Quillbrook: the settings file was damaged (%s) and was moved to %s; starting from defaults",
                 qPrintable(problem.reason), qPrintable(problem.path));
        break;
    case DefaultsProblem::Kind::unreadable:
        qWarning("Quillbrook: could not read the settings file %s: %s", qPrintable(problem.path),
                 qPrintable(problem.reason));
        break;
    }
    return true;
}

bool DefaultsStore::save()
{
    using Status = DefaultsFile::ReadResult::Status;
    // Held until the function returns, so no other process using this lock can write between the
    // read and the replacement.
    DefaultsFile::Lock lock(m_path);
    // Start from what is on disk now, so keys written by another process survive.
    const DefaultsFile::ReadResult disk = DefaultsFile::read(m_path);
    // With no usable file on disk, the values in memory are the base, so a deleted file is written
    // again in full.
    QVariantMap merged = disk.status == Status::ok ? disk.values : m_values;
    if (disk.status == Status::damaged) {
        const QString aside = DefaultsFile::setAside(m_path);
        merged = m_values;
        setProblem({DefaultsProblem::Kind::setAside, aside.isEmpty() ? m_path : aside, disk.reason});
    }
    // Includes changes left from earlier failed writes. With a=1 and b=2 on disk and a=3 pending,
    // the result is a=3 and b=2.
    for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it) {
        if (it.value())
            merged.insert(it.key(), *it.value());
        else
            merged.remove(it.key());
    }
    // Memory takes over what other processes wrote or removed, but changed() is not emitted for
    // those keys.
    m_values = merged;
    const QString error = DefaultsFile::write(m_path, merged);
    m_lastWriteOk = error.isEmpty();
    if (m_lastWriteOk) {
        m_pending.clear();
        // Only a write failure ends with a successful write; a damaged or unreadable file stays
        // reported.
        if (m_problem.kind == DefaultsProblem::Kind::writeFailed)
            setProblem({});
    } else {
        // The pending changes are kept here, so the next change tries them again.
        setProblem({DefaultsProblem::Kind::writeFailed, m_path, error});
    }
    return m_lastWriteOk;
}

} // namespace qb

#include "moc_DefaultsStore.cpp"
