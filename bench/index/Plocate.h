#pragma once

#include <QString>
#include <QStringList>

namespace qb::bench {

// plocate's updatedb and search over one tree, timed as separate processes; every call gives -1
// when plocate is not installed or the command failed.
class Plocate final
{
public:
    Plocate(const QString &tree, const QString &databaseFile);
    bool isAvailable() const { return !m_updatedb.isEmpty() && !m_plocate.isEmpty(); }
    // Builds the database, or brings it up to date when it exists. Seconds.
    double updatedb() const;
    // A case-insensitive search of the file names for `query`, at most `limit` of them. Milliseconds.
    double search(const QString &query, int limit) const;

private:
    QString m_tree;
    QString m_database;
    QString m_updatedb;
    QString m_plocate;
};

// Seconds a command took; -1 when it failed.
double timeCommand(const QString &program, const QStringList &arguments);

} // namespace qb::bench
