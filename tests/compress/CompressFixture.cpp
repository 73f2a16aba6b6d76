/*
 * Builds settings and tool detection inside a temporary environment, with one tools folder as the
 * program search path, and fills that folder with executable stub scripts.
 */
#include "CompressFixture.h"

#include <QDir>
#include <QFile>

namespace qb::test {

CompressFixture::CompressFixture(const QStringList &tools)
{
    m_store = std::make_unique<DefaultsStore>(m_env.path(QStringLiteral("defaults.plist")));
    m_settings = std::make_unique<AppSettings>(*m_store);
    QDir().mkpath(m_env.path(QStringLiteral("tools")));
    EngineLocations locations;
    locations.programFolders = {m_env.path(QStringLiteral("tools"))};
    m_engines = std::make_unique<Engines>(locations);
    for (const QString &tool : tools)
        install(tool);
}

void CompressFixture::install(const QString &tool)
{
    const QString program = m_env.path(QStringLiteral("tools/") + tool);
    writeFile(program, "#!/bin/sh\nexit 0\n");
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Detection runs after the execute bit is set, as a file without it would be skipped.
    m_engines->detect();
}

} // namespace qb::test
