/*
 * Asks the file manager for its windows and tabs and turns the answer into grouped entries, a
 * status message or a multi-line text report. The three listing requests go through m_listing, and
 * their results reach the state inside the callback they pass. Groups and report are stored
 * through setters that emit changed() only when the value differs. The report also draws on click
 * and dialog state that other methods of the class leave in its members.
 */
#include "BrisknavState.h"

#include "DesktopPermissions.h"
#include "FinderBridge.h"
#include "Permissions.h"
#include "WindowList.h"

namespace qb {

void BrisknavState::setDiagnostics(const QString &report)
{
    // Running the diagnostics twice with the same outcome emits nothing the second time.
    if (m_diagnostics == report)
        return;
    m_diagnostics = report;
    emit changed();
}

void BrisknavState::setFinderGroups(const QList<FinderGroup> &groups)
{
    if (m_finderGroups == groups)
        return;
    m_finderGroups = groups;
    emit changed();
}

// A failed listing empties the groups here, so old windows do not stay in the state;
// checkFinderPermission and runDiagnostics leave the former groups in place on failure.
void BrisknavState::refreshFinderGroups()
{
    m_listing.list([this](const FinderListOutcome &outcome) {
        if (!outcome) {
            setFinderGroups({});
            setLastMessage(outcome.error().text());
        } else {
            setFinderGroups(FinderBridge::groupByFrame(outcome->entries));
            // Windows were counted but none could be read: 3 reported with 0 entries gives this
            // message, while 0 reported leaves the last message as it was.
            if (outcome->reportedCount >= 1 && outcome->entries.isEmpty())
                setLastMessage(
                    {QStringLiteral(
                         "Trình quản lý file báo %@ cửa sổ nhưng không đọc được. Bấm “Chẩn đoán trình quản lý file”."),
                     {QString::number(outcome->reportedCount)},
                     outcome->reportedCount});
        }
        Permissions::shared().refreshAutomation(false);
    });
}

// Unlike refreshFinderGroups, this sets a message on every outcome, so the user who asked for the
// check gets an answer even when all went well.
void BrisknavState::checkFinderPermission()
{
    m_listing.list([this](const FinderListOutcome &outcome) {
        if (!outcome) {
            setLastMessage(outcome.error().text());
        } else {
            setFinderGroups(FinderBridge::groupByFrame(outcome->entries));
            // Nothing to read because nothing runs is no success.
            if (outcome->reportedCount == 0 && !fileManagerPid())
                setLastMessage({QStringLiteral("Trình quản lý file chưa chạy")});
            else
                setLastMessage({QStringLiteral("Quyền trình quản lý file OK – báo %@ cửa sổ/tab, đọc được %@."),
                                {QString::number(outcome->reportedCount), QString::number(outcome->entries.size())},
                                outcome->reportedCount});
        }
        Permissions::shared().refreshAutomation(false);
    });
}

// Derived from the window list, not from running processes: the first file-manager window with a
// positive pid decides. 0 therefore also comes back when the program runs without a listed window,
// and callers treat it as not running.
qint64 BrisknavState::fileManagerPid() const
{
    for (const DesktopWindow &window : windowList().windows())
        if (FinderBridge::isFileManager(window.program) && window.pid > 0)
            return window.pid;
    return 0;
}

// Reads only state already at hand and starts no listing, so it returns at once with the part of
// the report that does not depend on the file manager's answer.
QStringList BrisknavState::diagnosticLines() const
{
    QStringList lines;
    const qint64 fileManager = fileManagerPid();
    lines << QStringLiteral("Trình quản lý file đang chạy: ")
            + (fileManager ? QStringLiteral("có (pid %1)").arg(fileManager) : QStringLiteral("KHÔNG"));
    lines << QStringLiteral("Bus trợ năng: ")
            + (desktopPermissions().accessibilityTrusted() ? QStringLiteral("bật") : QStringLiteral("TẮT"));
    const DesktopAvailability windows = windowList().availability();
    lines << QStringLiteral("Danh sách cửa sổ: ") + (windows.available ? QStringLiteral("có") : windows.reason);
    lines << QStringLiteral("Hộp thoại đang theo dõi: ")
            + (m_activeDialog ? m_activeDialog->appName : QStringLiteral("không có"));
    lines << QStringLiteral("Hộp thoại nhận diện gần nhất: ") + m_lastDialogName;
    // m_tapActive and m_clickProblem are those of the last updateClickMonitor call; nothing is
    // probed again here.
    lines << QStringLiteral("Theo dõi click chuột: ")
            + (m_tapActive ? QStringLiteral("đang chạy") : QStringLiteral("KHÔNG chạy"))
            + (m_clickProblem.isEmpty() ? QString() : QStringLiteral(" (") + m_clickProblem + QStringLiteral(")"));
    // One list element may span two lines of the report, because the click texts contain a line
    // break before their result.
    lines << m_lastClickInfo;
    lines << QStringLiteral("Click chuột gần nhất: ") + m_lastDownReason;
    if (const QString notice = m_notice.text(); !notice.isEmpty())
        lines << notice;
    return lines;
}

void BrisknavState::runDiagnostics()
{
    QStringList lines = diagnosticLines();
    // The lines are gathered before the request and copied into the callback, which needs mutable
    // to append to its copy. The first part thus shows the state at the start of the run, even if
    // the answer comes later.
    m_listing.list([this, lines](const FinderListOutcome &outcome) mutable {
        lines << QStringLiteral("--- Cửa sổ trình quản lý file ---");
        if (!outcome) {
            lines << QStringLiteral("Danh sách LỖI: ") + outcome.error().message();
        } else if (outcome->reportedCount == 0 && !fileManagerPid()) {
            lines << QStringLiteral("Danh sách: trình quản lý file chưa chạy.");
        } else {
            lines << QStringLiteral("Danh sách OK – trình quản lý file báo %1 cửa sổ/tab, đọc được %2.")
                         .arg(outcome->reportedCount)
                         .arg(outcome->entries.size());
            for (const FinderEntry &entry : outcome->entries) {
                // Name and path go into one arg() call, so a name that itself contains "%3" is not
                // filled with the path.
                QString line
                    = QStringLiteral("#%1 “%2” → %3")
                          .arg(entry.index)
                          .arg(entry.name, entry.path.isEmpty() ? QStringLiteral("(không có path)") : entry.path);
                // QRect::right() and bottom() are one less than left + width and top + height. A
                // frame at left 100 with width 800 has right() 899 and is printed as 900, the edge
                // just past the window.
                if (entry.frame)
                    line += QStringLiteral(" khung %1,%2,%3,%4")
                                .arg(entry.frame->left())
                                .arg(entry.frame->top())
                                .arg(entry.frame->right() + 1)
                                .arg(entry.frame->bottom() + 1);
                if (!entry.error.isEmpty())
                    line += QStringLiteral(" | LỖI: ") + entry.error;
                lines << line;
            }
            // Only an answer from a running file manager replaces the groups; the two branches
            // above leave them alone.
            setFinderGroups(FinderBridge::groupByFrame(outcome->entries));
        }
        setDiagnostics(lines.join(QLatin1Char('\n')));
    });
}

} // namespace qb
