/*
 * Forwards each question about the front window to the back end whose class matches the front file
 * manager, and merges window lists across back ends. The front one is worked out from the window
 * list anew at each call, and nothing is cached, so two calls in a row may reach different back
 * ends. When no back end matches, actions return false, queries come back empty, and the reason
 * methods say why.
 */
#include "FileManagerRouter.h"

#include "Localized.h"
#include "WindowList.h"

namespace qb {

FileManagerRouter::FileManagerRouter(QList<BackEnd> backEnds, WindowList *windows)
    : m_windows(windows)
    , m_backEnds(std::move(backEnds))
{ }

WindowList &FileManagerRouter::windowList() const
{
    // The qb:: prefix picks the free function; without it this member would call itself without
    // end.
    return m_windows ? *m_windows : qb::windowList();
}

std::optional<FileManagerProgram> FileManagerRouter::frontProgram() const
{
    WindowList &list = windowList();
    if (!list.availability().available)
        return std::nullopt;
    // A minimized window counts only when no file manager has an open one: with Nemo minimized
    // above an open Caja the answer is Caja, and with both minimized it is Nemo.
    std::optional<FileManagerProgram> minimized;
    for (const DesktopWindow &window : list.windows()) {
        const std::optional<FileManagerProgram> program = fileManagerOfClass(window.program);
        if (program && !window.minimized)
            return program;
        if (program && !minimized)
            minimized = program;
    }
    return minimized;
}

FileManagerBridge *FileManagerRouter::front() const
{
    if (const std::optional<FileManagerProgram> program = frontProgram()) {
        for (const BackEnd &backEnd : m_backEnds)
            if (backEnd.windowClass.compare(program->windowClass, Qt::CaseInsensitive) == 0)
                return backEnd.bridge;
        // Stops here instead of trying the fallback below, which would act on a different file
        // manager from the one in front.
        return nullptr;
    }
    // Without a window list (or with no window of a file manager in it) the first back end that
    // can be followed is.
    for (const BackEnd &backEnd : m_backEnds)
        if (backEnd.bridge->unavailableReason().isEmpty())
            return backEnd.bridge;
    // None can be followed, yet the first is still returned so that unavailableReason has a bridge
    // to take its explanation from.
    return m_backEnds.isEmpty() ? nullptr : m_backEnds.first().bridge;
}

QString FileManagerRouter::unavailableReason() const
{
    if (FileManagerBridge *bridge = front())
        return bridge->unavailableReason();
    // Reached with no bridge to ask: either the front program has no back end, or there are
    // neither back ends nor a file-manager window.
    if (const std::optional<FileManagerProgram> program = frontProgram())
        return unreadableFileManagerReason(*program);
    return localized(QStringLiteral("Không có cửa sổ trình quản lý file nào"));
}

QString FileManagerRouter::unsupportedReason() const
{
    const std::optional<FileManagerProgram> program = frontProgram();
    // Empty when the front program has a back end, even one that is unavailable at the moment;
    // unavailableReason covers that case.
    return program && !front() ? unreadableFileManagerReason(*program) : QString();
}

std::optional<QString> FileManagerRouter::currentFolder()
{
    FileManagerBridge *bridge = front();
    return bridge ? bridge->currentFolder() : std::nullopt;
}

QStringList FileManagerRouter::selection()
{
    FileManagerBridge *bridge = front();
    return bridge ? bridge->selection() : QStringList();
}

bool FileManagerRouter::selectItem(const QString &name)
{
    FileManagerBridge *bridge = front();
    return bridge && bridge->selectItem(name);
}

bool FileManagerRouter::selectItems(const QStringList &names)
{
    FileManagerBridge *bridge = front();
    return bridge && bridge->selectItems(names);
}

bool FileManagerRouter::selectsItems() const
{
    FileManagerBridge *bridge = front();
    return bridge && bridge->selectsItems();
}

bool FileManagerRouter::goToFolder(const QString &folder)
{
    FileManagerBridge *bridge = front();
    return bridge && bridge->goToFolder(folder);
}

DesktopResult<QList<FileManagerWindow>> FileManagerRouter::windows()
{
    QList<FileManagerWindow> all;
    std::optional<DesktopError> failure;
    bool read = false;
    // Without a readable window list this is nullopt and no back end is skipped, whereas an empty
    // set skips them all.
    const std::optional<QSet<QString>> shown = shownClasses();
    for (const BackEnd &backEnd : std::as_const(m_backEnds)) {
        // Each back end walks the accessibility bus for its program: not for a program with
        // no window open.
        if (shown && !shown->contains(backEnd.windowClass.toLower()))
            continue;
        const DesktopResult<QList<FileManagerWindow>> windows = backEnd.bridge->windows();
        if (!windows) {
            // value_or keeps the first error, so a later failure does not replace it.
            failure = failure.value_or(windows.error());
            continue;
        }
        read = true;
        all += *windows;
    }
    // An error is returned only when no back end could be read. If one fails and another answers,
    // even with an empty list, the failure is dropped.
    if (!read && failure)
        return *failure;
    // Nothing to read, but a file manager the program cannot read is in front: say which.
    if (const std::optional<FileManagerProgram> program = frontProgram(); all.isEmpty() && program && !program->readable)
        return DesktopError{unreadableFileManagerReason(*program)};
    return all;
}

DesktopResult<QList<FileManagerWindow>> FileManagerRouter::windowsOf(const QString &windowClass)
{
    for (const BackEnd &backEnd : std::as_const(m_backEnds))
        if (backEnd.windowClass.compare(windowClass, Qt::CaseInsensitive) == 0)
            return backEnd.bridge->windows();
    // A class without a back end gives an empty list, not an error, so callers cannot tell it from
    // a file manager with no windows.
    return QList<FileManagerWindow>{};
}

std::optional<QSet<QString>> FileManagerRouter::shownClasses() const
{
    WindowList &list = windowList();
    if (!list.availability().available)
        return std::nullopt;
    QSet<QString> classes;
    for (const DesktopWindow &window : list.windows())
        classes.insert(window.program.toLower());
    return classes;
}

QString unreadableFileManagerReason(const FileManagerProgram &program)
{
    // The values fill the two %@ in order: the program found, then the readable names.
    return localizedFormat(
        QStringLiteral(
            "Trình quản lý file đang dùng là %@, chương trình chưa đọc được nó: gõ để tìm, đi theo thư mục và click để chuyển hộp thoại chỉ chạy với %@. Bảng tìm kiếm vẫn mở được từ khay hệ thống và tìm trong toàn bộ index."),
        {program.name, readableFileManagerNames()});
}

} // namespace qb
