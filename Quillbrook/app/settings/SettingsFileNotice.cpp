/*
 * Turns a settings file problem into one localized sentence, or into nothing when the kind is
 * none. The sentences take the path before the reason, so the arguments must keep that order.
 */
#include "SettingsFileNotice.h"

#include "DefaultsStore.h"
#include "Loc.h"

namespace qb {

std::optional<QString> settingsFileNotice(const DefaultsProblem &problem)
{
    switch (problem.kind) {
    case DefaultsProblem::Kind::none: return std::nullopt;
    case DefaultsProblem::Kind::writeFailed:
        return localizedFormat(
            QStringLiteral(
                "Không lưu được cài đặt vào %@ (%@). Các thay đổi chỉ giữ đến khi thoát; sẽ thử lưu lại ở lần thay đổi sau."),
            {problem.path, problem.reason});
    case DefaultsProblem::Kind::setAside:
        return localizedFormat(
            QStringLiteral("File cài đặt bị hỏng nên đã được cất sang %@ (%@); đang dùng cài đặt mặc định."),
            {problem.path, problem.reason});
    case DefaultsProblem::Kind::unreadable:
        return localizedFormat(QStringLiteral("Không đọc được file cài đặt %@ (%@); đang dùng cài đặt mặc định."),
                               {problem.path, problem.reason});
    }
    // Reached by a kind that no case handles; with no default label, compilers can warn when an
    // enumerator is missing above.
    return std::nullopt;
}

} // namespace qb
