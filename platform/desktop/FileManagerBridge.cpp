#include "FileManagerBridge.h"

#include "DesktopElements.h"

namespace qb {
namespace {

class NoFileManager final : public FileManagerBridge
{
public:
    QString unavailableReason() const override { return noDesktopBackEnd(); }
    std::optional<QString> currentFolder() override { return std::nullopt; }
    QStringList selection() override { return {}; }
    bool selectItem(const QString &) override { return false; }
    bool goToFolder(const QString &) override { return false; }
};

FileManagerBridge *g_bridge = nullptr;

} // namespace

FileManagerBridge &fileManagerBridge()
{
    static NoFileManager none;
    return g_bridge ? *g_bridge : none;
}

void setFileManagerBridge(FileManagerBridge *bridge)
{
    // Only the pointer is kept, so the bridge has to stay alive until another or nullptr replaces
    // it.
    g_bridge = bridge;
}

} // namespace qb
