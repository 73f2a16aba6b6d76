#include "WindowInfo.h"

#include "WindowList.h"

#include <QPixmap>

namespace qb {
namespace {

// Icon themes name a program's icon after its class in lower case ("thunar"); a program without
// one there (Caja) is shown by the picture its window gives of it.
QIcon appIconOf(const WindowFields &fields)
{
    if (QIcon themed = QIcon::fromTheme(fields.appName.toLower()); !themed.isNull())
        return themed;
    const QImage own = windowList().windowIcon(fields.ownerWindow ? fields.ownerWindow : fields.windowID);
    return own.isNull() ? QIcon() : QIcon(QPixmap::fromImage(own));
}

} // namespace

std::shared_ptr<WindowInfo> WindowInfo::make(const WindowFields &fields)
{
    return std::shared_ptr<WindowInfo>(new WindowInfo(fields));
}

WindowInfo::WindowInfo(const WindowFields &fields)
    : m_id(QUuid::createUuid())
    , m_fields(fields)
    , m_appIcon(appIconOf(fields))
{ }

void WindowInfo::setImage(const QImage &image)
{
    m_image = image;
    emit imageChanged();
}

} // namespace qb

#include "moc_WindowInfo.cpp"
