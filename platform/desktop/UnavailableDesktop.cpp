/*
 * Gives one reason for every desktop service that cannot run. Both constructors store a function,
 * which availability() and the failing calls run each time they need the text; the static
 * functions supply ready-made reasons for it.
 */
#include "UnavailableDesktop.h"

#include "DesktopServices.h"
#include "Localized.h"

namespace qb {

// The text is captured as it stands, so unlike a reason function it does not follow a later change
// of language.
UnavailableDesktop::UnavailableDesktop(QString reason)
    : m_reason([reason = std::move(reason)] { return reason; })
{ }

UnavailableDesktop::UnavailableDesktop(std::function<QString()> reason)
    : m_reason(std::move(reason))
{ }

UnavailableDesktop::~UnavailableDesktop() = default;

DesktopServices UnavailableDesktop::services()
{
    // Positional: each `this` converts to the base its place asks for. The pointers are good only
    // while this object lives.
    return {this, this, this, &m_input, this, this, &m_switcher, this, &m_activation, &m_compositor};
}

DesktopAvailability UnavailableDesktop::availability() const
{
    return DesktopAvailability::no(m_reason());
}

QString UnavailableDesktop::noBackEndReason()
{
    return localized(QStringLiteral("Chương trình chưa được nối với màn hình nền nào."));
}

QString UnavailableDesktop::waylandReason()
{
    return localized(QStringLiteral(
        "Phiên Wayland không cho chương trình xem cửa sổ, chuột và phím của chương trình khác. Hãy đăng nhập vào phiên X11 để dùng tính năng này."));
}

QString UnavailableDesktop::noDisplayReason(const QString &display)
{
    return localizedFormat(QStringLiteral("Không kết nối được tới máy chủ X (DISPLAY=%@)."),
                           {display.isEmpty() ? localized(QStringLiteral("(trống)")) : display});
}

QString UnavailableDesktop::otherPlatformReason(const QString &platform)
{
    return localizedFormat(QStringLiteral("Chương trình đang chạy không có màn hình nền (nền tảng Qt “%@”)."),
                           {platform});
}

} // namespace qb
