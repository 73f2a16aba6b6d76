#pragma once

#include <QString>
#include <QStringList>

namespace qb::soak {

// The program's log as the session keeps it, read for lines that tell of a fault.
class ProgramLog
{
public:
    explicit ProgramLog(const QString &path);

    // Sanitizer reports, and warnings not listed as expected.
    QStringList faultLines() const;

private:
    QString m_path;
};

} // namespace qb::soak
