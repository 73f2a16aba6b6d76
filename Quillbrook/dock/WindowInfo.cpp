#include "WindowInfo.h"

namespace qb {

std::shared_ptr<WindowInfo> WindowInfo::make(const WindowFields &fields)
{
    return std::shared_ptr<WindowInfo>(new WindowInfo(fields));
}

WindowInfo::WindowInfo(const WindowFields &fields)
    : m_id(QUuid::createUuid())
    , m_fields(fields)
    // Icon themes name a program's icon after its class in lower case ("thunar").
    , m_appIcon(QIcon::fromTheme(fields.appName.toLower()))
{ }

void WindowInfo::setImage(const QImage &image)
{
    m_image = image;
    emit imageChanged();
}

} // namespace qb
