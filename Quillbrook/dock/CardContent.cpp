/*
 * Chooses what a preview card shows from its window record, and the matching localized text.
 * Content and badge are decided separately, so a minimized window that still has a thumbnail shows
 * the picture with a minimized badge.
 */
#include "CardContent.h"

#include "Localized.h"
#include "WindowInfo.h"

namespace qb {

CardContent cardContent(const WindowInfo &window, const QString &captureReason)
{
    if (!window.image().isNull())
        return CardContent::image;
    // Must precede the ID test, or a minimized window with an ID would show a spinner or the
    // capture reason.
    if (window.isMinimized())
        return CardContent::minimized;
    // With an ID and no picture, an empty reason means loading; any other text becomes the
    // placeholder itself.
    if (window.windowID() != 0)
        return captureReason.isEmpty() ? CardContent::loading : CardContent::noCapture;
    return window.tabElement() ? CardContent::backgroundTab : CardContent::noImage;
}

CardBadge cardBadge(const WindowInfo &window)
{
    if (window.isMinimized())
        return CardBadge::minimized;
    return window.tabElement() ? CardBadge::tab : CardBadge::none;
}

QString cardPlaceholderText(CardContent content, const QString &captureReason)
{
    switch (content) {
    case CardContent::image:
    case CardContent::loading: return {};
    case CardContent::minimized: return localized(QStringLiteral("Đã thu nhỏ – click để mở lại"));
    case CardContent::noCapture: return captureReason;
    case CardContent::backgroundTab: return localized(QStringLiteral("Tab nền"));
    case CardContent::noImage: return localized(QStringLiteral("Không có ảnh"));
    }
    return {};
}

QString cardBadgeText(CardBadge badge)
{
    switch (badge) {
    case CardBadge::none: return {};
    case CardBadge::minimized: return localized(QStringLiteral("Đã thu nhỏ"));
    case CardBadge::tab: return QStringLiteral("Tab"); // the same word in both languages
    }
    return {};
}

} // namespace qb
