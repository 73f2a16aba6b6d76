#pragma once

#include "AppSettings.h"
#include "DefaultsStore.h"
#include "Engines.h"
#include "TestEnvironment.h"

#include <QStringList>
#include <memory>

namespace qb::test {

// A settings store and a tool record of a test's own: the tools found are fake programs in a
// folder of the test, so each case decides which formats are available.
class CompressFixture final
{
public:
    explicit CompressFixture(const QStringList &tools = {});

    QString path(const QString &relative) const { return m_env.path(relative); }
    QString root() const { return m_env.root(); }
    AppSettings &settings() { return *m_settings; }
    Engines &engines() { return *m_engines; }
    // Puts a fake program named `tool` where detection finds it (and detects again).
    void install(const QString &tool);

private:
    TestEnvironment m_env;
    std::unique_ptr<DefaultsStore> m_store;
    std::unique_ptr<AppSettings> m_settings;
    std::unique_ptr<Engines> m_engines;
};

} // namespace qb::test
