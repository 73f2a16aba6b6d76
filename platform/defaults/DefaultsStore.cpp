#include "DefaultsStore.h"

#include "AppPaths.h"
#include "PropertyList.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cmath>

namespace qb {
namespace {
DefaultsStore *g_standard = nullptr;

bool isInteger(const QVariant &v)
{
    const int t = v.typeId();
    return t == QMetaType::Int || t == QMetaType::LongLong || t == QMetaType::UInt
        || t == QMetaType::ULongLong;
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
        const QString name = QCoreApplication::applicationName().isEmpty()
            ? QStringLiteral("Quillbrook")
            : QCoreApplication::applicationName();
        return new DefaultsStore(AppPaths::configFolder() + QLatin1Char('/') + name + QStringLiteral(".plist"));
    }();
    return *fileStore;
}

void DefaultsStore::setStandard(DefaultsStore *store)
{
    g_standard = store;
}

void DefaultsStore::load()
{
    QFile file(m_path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    file.close();
    const std::optional<QVariant> root = plist::parse(bytes);
    if (root && root->typeId() == QMetaType::QVariantMap) {
        m_values = root->toMap();
        return;
    }
    // A damaged file is kept aside for the user and the store starts empty.
    const QString aside = m_path + QStringLiteral(".damaged-")
        + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss"));
    QFile::rename(m_path, aside);
}

bool DefaultsStore::contains(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    return m_values.contains(key);
}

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
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e18)
            return qint64(d);
    }
    return fallback;
}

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

void DefaultsStore::setBool(const QString &key, bool value) { put(key, value); }
void DefaultsStore::setInteger(const QString &key, qint64 value) { put(key, value); }
void DefaultsStore::setDouble(const QString &key, double value) { put(key, value); }
void DefaultsStore::setString(const QString &key, const QString &value) { put(key, value); }
void DefaultsStore::setData(const QString &key, const QByteArray &value) { put(key, value); }
void DefaultsStore::setDictionary(const QString &key, const QVariantMap &value) { put(key, value); }

void DefaultsStore::setStringList(const QString &key, const QStringList &value)
{
    put(key, QVariant(QVariantList(value.cbegin(), value.cend())));
}

void DefaultsStore::remove(const QString &key)
{
    {
        QMutexLocker lock(&m_mutex);
        if (!m_values.remove(key))
            return;
        save();
    }
    emit changed(key);
}

void DefaultsStore::put(const QString &key, const QVariant &value)
{
    {
        QMutexLocker lock(&m_mutex);
        m_values.insert(key, value);
        save();
    }
    emit changed(key);
}

bool DefaultsStore::lastWriteSucceeded() const
{
    QMutexLocker lock(&m_mutex);
    return m_lastWriteOk;
}

bool DefaultsStore::save()
{
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QSaveFile file(m_path); // writes a temporary file, syncs it and renames it over the old one
    m_lastWriteOk = file.open(QIODevice::WriteOnly)
        && file.write(plist::toXml(m_values)) >= 0 && file.commit();
    return m_lastWriteOk;
}

} // namespace qb
