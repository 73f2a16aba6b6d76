#pragma once

#include <QString>

namespace qb {

class WindowInfo;

// What a preview card shows in its thumbnail area, and its corner badge; the first rule that
// applies wins.
enum class CardContent {
    image, // the captured thumbnail
    minimized, // placeholder: minimized, click to restore
    loading, // a spinner: the thumbnail is on its way
    noCapture, // placeholder: the desktop cannot capture windows, with its reason
    backgroundTab, // placeholder: a tab that is not its window's selected one
    noImage, // placeholder: nothing to show
};
enum class CardBadge { none, minimized, tab };

// `captureReason` is empty when windows can be captured, otherwise why not.
CardContent cardContent(const WindowInfo &window, const QString &captureReason);
CardBadge cardBadge(const WindowInfo &window);
// The placeholder's text, ready to show; empty for the image and the spinner.
QString cardPlaceholderText(CardContent content, const QString &captureReason);
QString cardBadgeText(CardBadge badge);

} // namespace qb
