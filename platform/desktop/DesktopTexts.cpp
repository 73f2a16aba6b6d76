/*
 * Builds the error sentences in the user's language; the chord is passed separately, so the source
 * text stays the same for every chord.
 */
#include "DesktopTexts.h"

#include "Localized.h"

namespace qb {

QString windowGoneText()
{
    return localized(QStringLiteral("Cửa sổ này không còn nữa."));
}

QString keyTakenText(const QString &chord)
{
    return localizedFormat(
        QStringLiteral(
            "Tổ hợp phím %@ đã thuộc về chương trình khác (thường là trình quản lý cửa sổ). Hãy bỏ gán nó ở đó hoặc chọn tổ hợp khác."),
        {chord});
}

} // namespace qb
