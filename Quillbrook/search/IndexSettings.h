#pragma once

#include <QObject>
#include <QStringList>
#include <QUrl>

namespace qb {

class DefaultsStore;

// The folders the file-name index covers, stored whole under "IndexRoots". Adding keeps the
// list free of duplicates and of folders nested in one another. It never reaches the index:
// whoever changes the list runs IndexManager::applyRoots afterwards. GUI thread only.
class IndexSettings final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(IndexSettings)
    Q_PROPERTY(QStringList roots READ roots NOTIFY rootsChanged)
public:
    static inline const QString key = QStringLiteral("IndexRoots");

    static IndexSettings &shared();
    // Reads the list from `store` once; later changes are written through at once.
    explicit IndexSettings(DefaultsStore &store, QObject *parent = nullptr);

    QStringList roots() const { return m_roots; }
    QList<QUrl> rootURLs() const;
    // False when the folder is already a root or lies inside one.
    bool add(const QString &folder);
    // Removes every root equal to the path as given (not standardised).
    void remove(const QString &folder);

    // Texts equal under canonical equivalence (both in NFC, then byte for byte).
    static bool samePath(const QString &a, const QString &b);

signals:
    void rootsChanged();

private:
    void publish(QStringList roots);

    DefaultsStore &m_store;
    QStringList m_roots;
};

} // namespace qb
