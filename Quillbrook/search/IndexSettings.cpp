/*
 * Holds the root folders in memory and funnels both kinds of change, add and remove, through
 * publish, which replaces the list, signals it and writes it to the store. Paths are put in NFC
 * only to be compared, so a name with a composed accent and the same name with a decomposed one
 * count as one folder.
 */
#include "IndexSettings.h"

#include "DefaultsStore.h"
#include "IndexPaths.h"

namespace qb {
namespace {

QString nfc(const QString &text)
{
    return text.normalized(QString::NormalizationForm_C);
}

// "/" for the root folder, else the path and a separator: what a path inside it begins with.
QString insidePrefix(const QString &path)
{
    return path == QLatin1String("/") ? path : path + QLatin1Char('/');
}

} // namespace

IndexSettings &IndexSettings::shared()
{
    static IndexSettings *instance = new IndexSettings(DefaultsStore::standard());
    return *instance;
}

IndexSettings::IndexSettings(DefaultsStore &store, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_roots(store.stringList(key).value_or(QStringList()))
{ }

QList<QUrl> IndexSettings::rootURLs() const
{
    QList<QUrl> urls;
    for (const QString &root : m_roots)
        urls.append(QUrl::fromLocalFile(root));
    return urls;
}

bool IndexSettings::samePath(const QString &a, const QString &b)
{
    return nfc(a) == nfc(b);
}

bool IndexSettings::add(const QString &folder)
{
    const QString path = standardizedPath(folder);
    const QString p = nfc(path);
    // The separator in the prefix keeps siblings apart: with /a/doc as a root, /a/doc/x is refused
    // but /a/docs is not.
    for (const QString &root : m_roots) {
        const QString r = nfc(root);
        if (r == p || p.startsWith(insidePrefix(r)))
            return false;
    }
    // Roots inside the new folder give way to it: adding /a to [/a/b, /c] leaves [/c, /a].
    const QString prefix = insidePrefix(p);
    QStringList kept;
    for (const QString &root : m_roots) {
        if (!nfc(root).startsWith(prefix))
            kept.append(root);
    }
    kept.append(path);
    publish(kept);
    return true;
}

void IndexSettings::remove(const QString &folder)
{
    QStringList kept;
    for (const QString &root : m_roots) {
        if (!samePath(root, folder))
            kept.append(root);
    }
    publish(kept);
}

void IndexSettings::publish(QStringList roots)
{
    m_roots = std::move(roots);
    emit rootsChanged();
    m_store.setStringList(key, m_roots);
}

} // namespace qb

#include "moc_IndexSettings.cpp"
