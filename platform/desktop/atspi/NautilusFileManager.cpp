#include "NautilusFileManager.h"

namespace qb {
namespace {

using namespace gtktree;

// GTK 4 nests its widgets deeper than GTK 3 did.
constexpr int kDepth = 24;

// GTK 4 names an element after its widget's type when it has no name of its own. The entry is
// looked for in the tool bar only: the window's whole tree is a slow walk under load.
AXElementRef entryShowing(const AXElementRef &window, const std::function<bool(const std::optional<QString> &)> &text)
{
    const AXElementRef toolbar = axFind(
        window, [](const AXElementRef &e) { return hasRole(e, QStringLiteral("tool bar")); }, 4, 40);
    return axFind(
        toolbar,
        [&](const AXElementRef &e) {
            return hasRole(e, QStringLiteral("text"))
                && axString(e, ax::title) == QStringLiteral("NautilusLocationEntry") && text(axString(e, ax::value));
        },
        kDepth, 200);
}

} // namespace

NautilusFileManager::NautilusFileManager(AtspiElements &elements, WindowList *windows)
    : GtkFileManager({QStringLiteral("org.gnome.Nautilus"), QStringLiteral("org.gnome.Nautilus"),
                      QStringLiteral("Nautilus")},
                     elements, windows)
{ }

AXElementRef NautilusFileManager::locationEntry(const AXElementRef &window) const
{
    return entryShowing(window,
                        [](const std::optional<QString> &text) { return text && text->startsWith(QLatin1Char('/')); });
}

bool NautilusFileManager::showsOtherPlace(const AXElementRef &window) const
{
    return entryShowing(window, isOtherPlace) != nullptr;
}

AXElementRef NautilusFileManager::itemView(const AXElementRef &) const
{
    return nullptr;
}

AXElementRef NautilusFileManager::entryToType(const AXElementRef &window) const
{
    const AXElementRef entry = locationEntry(window);
    return isShowing(entry) ? entry : nullptr;
}

QList<FileManagerTab> NautilusFileManager::tabsOf(const AXElementRef &) const
{
    return {};
}

} // namespace qb
