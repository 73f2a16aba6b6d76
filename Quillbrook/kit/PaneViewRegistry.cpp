/*
 * Keeps a process-wide table from pane to view factory; registering a pane again replaces its
 * factory, and each makeView call runs the factory anew.
 */
#include "PaneViewRegistry.h"

#include <QHash>

namespace qb::PaneViewRegistry {
namespace {

// Built on first use, so registration may run during static initialization.
QHash<int, Factory> &factories()
{
    static QHash<int, Factory> table;
    return table;
}

} // namespace

void registerView(SettingsPane pane, Factory factory)
{
    factories().insert(int(pane), std::move(factory));
}

bool hasView(SettingsPane pane)
{
    return factories().contains(int(pane));
}

QWidget *makeView(SettingsPane pane)
{
    const auto it = factories().constFind(int(pane));
    return it == factories().cend() || !*it ? nullptr : (*it)();
}

} // namespace qb::PaneViewRegistry
