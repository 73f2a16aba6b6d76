#include "NautilusFileManager.h"

namespace qb {
namespace {

using namespace gtktree;

// GTK 4 nests its widgets deeper than GTK 3 did.
constexpr int kDepth = 24;

} // namespace

NautilusFileManager::NautilusFileManager(AtspiElements &elements, WindowList *windows)
    : GtkFileManager({QStringLiteral("org.gnome.Nautilus"), QStringLiteral("org.gnome.Nautilus"),
                      QStringLiteral("Nautilus")},
                     elements, windows)
{ }

// GTK 4 names an element after its widget's type when it has no name of its own. The entry is
// looked for in the tool bar only: the window's whole tree is a slow walk under load.
AXElementRef NautilusFileManager::locationEntry(const AXElementRef &window) const
{
    const AXElementRef toolbar = axFind(
        window, [](const AXElementRef &e) { return hasRole(e, QStringLiteral("tool bar")); }, 4, 40);
    return axFind(
        toolbar,
        [](const AXElementRef &e) {
            return hasRole(e, QStringLiteral("text"))
                && axString(e, ax::title) == QStringLiteral("NautilusLocationEntry")
                && axString(e, ax::value).value_or(QString()).startsWith(QLatin1Char('/'));
        },
        kDepth, 200);
}

AXElementRef NautilusFileManager::itemView(const AXElementRef &) const
{
    return nullptr;
}

QList<FileManagerTab> NautilusFileManager::tabsOf(const AXElementRef &) const
{
    return {};
}

} // namespace qb
