/*
 * Pairs each error kind with its Vietnamese message template and the arguments for it; message()
 * in the header turns the result into a string.
 */
#include "FinderBridgeError.h"

#include "BundleInfo.h"

namespace qb {

LocalizedText FinderBridgeError::text() const
{
    switch (kind) {
    case Kind::scriptFailed: return LocalizedText{QStringLiteral("Lỗi trợ năng trình quản lý file: %@"), {payload}};
    case Kind::noMatch:
        return LocalizedText{QStringLiteral("Không xác định được tab trình quản lý file vừa click. %@"), {payload}};
    case Kind::notFolder:
        return LocalizedText{QStringLiteral("“%@” không phải thư mục thật (vd: Gần đây, Thùng rác, Mạng)."),
                               {payload}};
    case Kind::notAuthorized:
        // The argument here is the app's name, since the payload is empty for this kind.
        return LocalizedText{
            QStringLiteral(
                "Chưa đọc được trình quản lý file: mở Cài đặt của %@ › Quyền hệ thống › bấm “Cấp quyền” ở dòng Trợ năng."),
            {appDisplayName()}};
    case Kind::timedOut: return {QStringLiteral("Trình quản lý file không trả lời kịp.")};
    }
    // Reached only if kind holds a value outside the enum.
    return {};
}

} // namespace qb
