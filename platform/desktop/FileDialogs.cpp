#include "FileDialogs.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QThread>
#include <mutex>

namespace qb {
namespace {

using namespace std::chrono_literals;

constexpr int kMaxWindows = 8;
// How many polls a name put back must stay before the move counts as done.
constexpr int kNameSteadyPolls = 20;
// How long a request the program may have dropped is left unanswered before it is made again.
// A GTK chooser that took an Enter fills its field from the new folder's listing a while later,
// and a second Enter reaching that field confirms the dialog (see LocationEnter): the pause gives a
// busy chooser time to show it took the first one, and a dropped Enter costs no more than it.
constexpr std::chrono::milliseconds kRepeatInterval{500};
// A GTK chooser may keep its location field open, and its path bar hidden, after it took the
// typed folder; nothing then tells that it moved. After this long without a bar the field is
// asked for again and the folder typed once more, which brings the bar back.
constexpr std::chrono::milliseconds kHiddenBarPatience{2000};
// While the location field hides a GTK chooser's path bar, the whole chooser is walked for a new
// bar only at every this many looks; the others read the known bar alone. A walk keeps the
// chooser's program answering us for a tenth of a second and more, time it does not spend
// changing its folder, and the bar it finds is the known one as a rule.
constexpr int kBarWalkEvery = 16;
// The same while no bar was found yet.
constexpr int kBarSearchEvery = 4;
// Where a GTK chooser's location field is looked for first: below the bar's ancestor this many
// levels up (the header that shows either of them), this deep and among this many elements.
constexpr int kHeaderLevels = 3;
constexpr int kHeaderDepth = 4;
constexpr int kHeaderLimit = 60;
// While a GTK chooser's location field is awaited, the element that held the last one is looked
// into at every look (among this many elements), the header around the path bar at every
// kHeaderWalkEvery-th look when that element is known (else at every look), and the whole
// chooser at every kFieldWalkEvery-th walk of the header.
constexpr int kBoxLimit = 8;
constexpr int kHeaderWalkEvery = 4;
constexpr int kFieldWalkEvery = 8;

std::mutex waitsMutex;
FileDialogWaits configuredWaits;

FileDialogWaits waits()
{
    const std::lock_guard lock(waitsMutex);
    return configuredWaits;
}

bool hasRole(const AXElementRef &element, const QString &roleName)
{
    return axString(element, ax::roleName) == roleName;
}

bool isShowing(const AXElementRef &element)
{
    return axBool(element, ax::showing).value_or(true);
}

// Asks until `find` gives something or the deadline passes; the other program updates its
// tree on its own time.
AXElementRef waitFor(const std::function<AXElementRef()> &find, std::chrono::milliseconds timeout)
{
    const QDeadlineTimer deadline(timeout);
    forever
    {
        if (AXElementRef found = find())
            return found;
        if (deadline.hasExpired())
            return nullptr;
        QThread::msleep(30);
    }
}

// Asks until `condition` holds or the deadline passes; while it does not hold, `repeat` runs
// after `firstRepeat` and then every kRepeatInterval, to repeat a request the program may have
// dropped. The condition is asked right before each repeat, so a request already answered is not
// made again.
bool waitUntil(const std::function<bool()> &condition, std::chrono::milliseconds timeout,
               const std::function<void()> &repeat = {}, std::chrono::milliseconds firstRepeat = 0ms)
{
    const QDeadlineTimer deadline(timeout);
    QDeadlineTimer again(firstRepeat);
    forever
    {
        if (condition())
            return true;
        if (deadline.hasExpired())
            return false;
        if (repeat && again.hasExpired()) {
            repeat();
            again.setRemainingTime(kRepeatInterval);
        }
        QThread::msleep(30);
    }
}

bool isPressedFolder(const AXElementRef &e)
{
    return hasRole(e, QStringLiteral("toggle button")) && axBool(e, ax::checked).value_or(false) && isShowing(e);
}

// The folder a GTK chooser's path bar names. The bar holds one toggle button per folder, from
// the deepest one seen down to the root (last, named in the user's language), the shown one
// pressed; buttons scrolled out of the bar stay in the tree, so the whole path can be read.
std::optional<QString> pathNamedBy(const AXElementRef &bar)
{
    QStringList names;
    bool fromPressed = false;
    for (const AXElementRef &child : axElements(bar, ax::children)) {
        if (!hasRole(child, QStringLiteral("toggle button")))
            continue;
        fromPressed = fromPressed || isPressedFolder(child);
        if (fromPressed)
            names.prepend(axString(child, ax::title).value_or(QString()));
    }
    if (names.isEmpty())
        return std::nullopt;
    names.removeFirst(); // the root
    for (const QString &name : std::as_const(names))
        if (name.isEmpty() || name.contains(QLatin1Char('/')))
            return std::nullopt;
    return QLatin1Char('/') + names.join(QLatin1Char('/'));
}

// The path bar of a GTK chooser: where its pressed button is.
AXElementRef pathBarOf(const FileDialog &dialog)
{
    const AXElementRef pressed = axFindControl(dialog.chooser, isPressedFolder);
    return pressed ? axElement(pressed, ax::parent).value_or(nullptr) : nullptr;
}

QList<AXElementRef> windowsOf(const AXElementRef &application)
{
    QList<AXElementRef> windows;
    if (auto focused = axElement(application, ax::focusedWindow))
        windows << *focused;
    for (const AXElementRef &window : axElements(application, ax::windows))
        if (windows.size() < kMaxWindows && !std::any_of(windows.cbegin(), windows.cend(), [&](const AXElementRef &w) {
                return axEqual(w, window);
            }))
            windows << window;
    return windows;
}

std::optional<FileDialog> dialogIn(const AXElementRef &window)
{
    // A GTK chooser widget sits inside its dialog window, which may carry the same role.
    const AXElementRef chooser = axFindControl(window, [&](const AXElementRef &e) {
        return hasRole(e, QStringLiteral("file chooser")) && !axEqual(e, window);
    });
    if (chooser)
        return FileDialog{FileDialog::Kind::gtk, window, chooser};
    // Qt names its location field after the label beside it (the English text: a Qt program in
    // another language is not recognised).
    if (hasRole(window, QStringLiteral("dialog")) || hasRole(window, QStringLiteral("file chooser"))) {
        const AXElementRef field = axFindControl(window, [](const AXElementRef &e) {
            return hasRole(e, QStringLiteral("text")) && axString(e, ax::title) == QStringLiteral("File name:");
        });
        if (field)
            return FileDialog{FileDialog::Kind::qt, window, field};
    }
    return std::nullopt;
}

bool messageBoxShown(const FileDialog &dialog)
{
    const std::optional<AXElementRef> application = axElement(dialog.window, ax::parent);
    if (!application)
        return false;
    for (const AXElementRef &window : axElements(*application, ax::children))
        if (hasRole(window, QStringLiteral("alert")) && isShowing(window))
            return true;
    return false;
}

// A name the user typed, as opposed to a location: kept and put back after the move.
std::optional<QString> typedName(const AXElementRef &field)
{
    const QString text = axString(field, ax::value).value_or(QString());
    if (text.isEmpty() || text.startsWith(QLatin1Char('/')) || text.startsWith(QLatin1Char('~')))
        return std::nullopt;
    return text;
}

// Reads which folder a dialog shows, again and again while a move waits for it. A GTK chooser's
// tree holds the listed folder's rows beside the path bar, so the bar is searched for once and
// then only its own buttons are read.
class FolderWatch
{
public:
    explicit FolderWatch(const FileDialog &dialog)
        : m_dialog(dialog)
    { }

    // For a GTK chooser just walked or a bar kept from the last move: `pathBar` is that bar, if any.
    void useBar(AXElementRef pathBar)
    {
        m_pathBar = std::move(pathBar);
        m_walked = true;
        m_misses = 0;
    }

    bool shows(const QString &folder)
    {
        m_last = current();
        return m_last && QDir::cleanPath(*m_last) == QDir::cleanPath(folder);
    }

    // What the last look (shows) found, without asking again: the path bar's buttons are a few
    // requests each, and a chooser busy with a big folder answers each late.
    std::optional<QString> lastShown() const { return m_last; }

private:
    std::optional<QString> current()
    {
        if (m_dialog.kind != FileDialog::Kind::gtk)
            return fileDialogFolder(m_dialog);
        if (m_pathBar)
            if (std::optional<QString> path = pathNamedBy(m_pathBar))
                return path;
        // Not found yet, hidden, or built anew: the chooser is walked for it only now and then.
        if (m_walked && ++m_misses % (m_pathBar ? kBarWalkEvery : kBarSearchEvery) != 0)
            return std::nullopt;
        m_walked = true;
        if (AXElementRef bar = pathBarOf(m_dialog))
            m_pathBar = bar;
        return m_pathBar ? pathNamedBy(m_pathBar) : std::nullopt;
    }

    const FileDialog &m_dialog;
    AXElementRef m_pathBar;
    std::optional<QString> m_last;
    bool m_walked = false;
    int m_misses = 0;
};

// A GTK Save chooser copies the name of the file it selects in the folder it just listed into its
// name field, some time after the folder shows: the user's name is put back until it stays. A
// field no longer shown went with its dialog, which the user closed meanwhile (once its program
// is gone, AT-SPI still answers an empty text for it, but no longer that it shows). False once
// the field went.
bool keepName(const AXElementRef &field, const QString &name)
{
    const QDeadlineTimer deadline(waits().name);
    for (int steady = 0; steady < kNameSteadyPolls && !deadline.hasExpired(); QThread::msleep(30)) {
        if (!isShowing(field))
            return false;
        if (axString(field, ax::value) != name) {
            field->setText(name);
            steady = 0;
        } else {
            ++steady;
        }
    }
    return true;
}

// The list of completions a GTK entry opens under itself as its text changes while it has the
// focus: a window of its own in the program, showing, other than the dialog.
bool completionListShown(const FileDialog &dialog)
{
    const std::optional<AXElementRef> application = axElement(dialog.window, ax::parent);
    if (!application)
        return false;
    for (const AXElementRef &window : axElements(*application, ax::children))
        if (hasRole(window, QStringLiteral("window")) && !axEqual(window, dialog.window)
            && axBool(window, ax::showing).value_or(false))
            return true;
    return false;
}

// Putting a typed name back opens the name field's completion list over the new folder's files,
// and the list holds the pointer: the user's next click would only close it. The field gives the
// focus to the path bar's button of the shown folder and takes it back, which closes the list and
// leaves the name as it is (the file list would put the name of the file it selects there).
void closeCompletionList(const FileDialog &dialog, const AXElementRef &field)
{
    if (!completionListShown(dialog))
        return;
    const AXElementRef shownFolder = axFindControl(dialog.chooser, isPressedFolder);
    if (shownFolder && shownFolder->performAction(AXAction::focus))
        field->performAction(AXAction::focus);
}

bool isShownField(const AXElementRef &e)
{
    return hasRole(e, QStringLiteral("text")) && isShowing(e);
}

// Looks for the location field a GTK chooser shows in its header, where the path bar was, look
// after look: in the element that held the last one (a few requests), among the elements around
// the bar every few looks, and in the whole chooser now and then. The chooser builds the field
// and answers each request late meanwhile, out of a big folder all the more: a walk of the
// header asks about dozens of elements, one of the whole chooser about hundreds.
class LocationFieldSearch
{
public:
    LocationFieldSearch(const FileDialog &dialog, AXElementRef header, AXElementRef box)
        : m_dialog(dialog)
        , m_header(std::move(header))
        , m_box(std::move(box))
    { }

    AXElementRef look()
    {
        ++m_looks;
        if (m_box)
            if (AXElementRef field = axFindControl(m_box, isShownField, 1, kBoxLimit))
                return field;
        if (!m_header)
            return axFindControl(m_dialog.chooser, isShownField);
        if (m_box && m_looks % kHeaderWalkEvery != 0)
            return nullptr;
        if (AXElementRef field = axFindControl(m_header, isShownField, kHeaderDepth, kHeaderLimit))
            return field;
        return ++m_headerWalks % kFieldWalkEvery == 0 ? axFindControl(m_dialog.chooser, isShownField) : nullptr;
    }

private:
    const FileDialog &m_dialog;
    AXElementRef m_header;
    AXElementRef m_box;
    int m_looks = 0;
    int m_headerWalks = 0;
};

// The element that holds a GTK chooser's path bar and the location field shown in its place.
AXElementRef gtkHeader(const AXElementRef &pathBar)
{
    AXElementRef header = pathBar;
    for (int up = 0; header && up < kHeaderLevels; ++up)
        header = axElement(header, ax::parent).value_or(nullptr);
    return header;
}

// What a move needs of a GTK chooser before it types: its path bar (where the pressed button is)
// and the text field it shows, if any. One walk finds both: each walk of a chooser asks its
// program about hundreds of elements, a tenth of a second and more on a busy machine. The walk
// goes breadth first and ends at the pressed button: a field the chooser shows (a Save dialog's
// name, a location field left open) lies less deep, so it was met by then; the path bar hides
// while a location field shows in its place, and then the whole chooser is walked.
FileDialogParts gtkChooserParts(const FileDialog &dialog)
{
    AXElementRef pressed;
    AXElementRef field;
    axFindControl(dialog.chooser, [&](const AXElementRef &e) {
        const QString role = axString(e, ax::roleName).value_or(QString());
        if (!pressed && role == QStringLiteral("toggle button") && isPressedFolder(e))
            pressed = e;
        else if (!field && role == QStringLiteral("text") && isShowing(e))
            field = e;
        return pressed != nullptr;
    });
    return {pressed ? axElement(pressed, ax::parent).value_or(nullptr) : nullptr, field};
}

// A field kept from the last move still serves while it is a text field that shows: the chooser
// destroys a location field once its bar is back, and a destroyed widget's element answers no more.
bool fieldStillShows(const AXElementRef &field)
{
    return !field || (hasRole(field, QStringLiteral("text")) && axBool(field, ax::showing).value_or(false));
}

// The parts a move works with, `watch` looking through the bar: those kept from the last move
// while the bar still names a folder and the field still shows, else those a walk finds.
FileDialogParts chooserParts(const FileDialog &dialog, const FileDialogParts *kept, FolderWatch &watch,
                             const QString &folder)
{
    if (kept && kept->pathBar && fieldStillShows(kept->field)) {
        watch.useBar(kept->pathBar);
        (void)watch.shows(folder);
        if (watch.lastShown())
            return *kept;
    }
    FileDialogParts parts = gtkChooserParts(dialog);
    watch.useBar(parts.pathBar);
    (void)watch.shows(folder);
    return parts;
}

// A GTK chooser may drop an Enter that comes before it has looked the typed folder up, which it
// starts when the text changes; the location then stays in the field. A taken one changes the
// folder, and once the new folder is listed the chooser fills the field itself (a Save chooser
// with the name of the file it selects there): an Enter reaching that field would confirm the
// dialog, a Save chooser saving under that name. So the location is entered while the field
// holds it, and entered again only while nothing says the first Enter was taken: the chooser still
// shows what it showed then.
class LocationEnter
{
public:
    LocationEnter(const AXElementRef &field, const QString &typed, FolderWatch &watch)
        : m_field(field)
        , m_typed(typed)
        , m_watch(watch)
    { }

    void operator()()
    {
        if (axString(m_field, ax::value) != m_typed)
            return;
        // Before the first Enter the chooser may hide its path bar or show another folder: it
        // has taken no location of ours yet. The wait asked the chooser what it shows right
        // before this, and it is not asked twice.
        const std::optional<QString> now = m_watch.lastShown();
        if (!m_atFirst)
            m_atFirst = now;
        else if (now != *m_atFirst)
            return;
        m_field->performAction(AXAction::activate);
    }

private:
    const AXElementRef &m_field;
    const QString &m_typed;
    FolderWatch &m_watch;
    std::optional<std::optional<QString>> m_atFirst; // what the chooser showed at the first Enter
};

FileDialogMove moveGtk(const FileDialog &dialog, const QString &folder, const std::function<void()> &shown,
                       FileDialogParts *kept)
{
    FolderWatch watch(dialog);
    const FileDialogParts parts = chooserParts(dialog, kept, watch, folder);
    if (kept)
        *kept = parts;
    // Typing the folder it shows would only leave the location field open with it.
    if (watch.lastShown() && QDir::cleanPath(*watch.lastShown()) == QDir::cleanPath(folder)) {
        if (shown)
            shown();
        return FileDialogMove::moved;
    }
    // A Save chooser shows its name field before any location is asked for; show-location may
    // then bring another field, so the name is read (and later put back) where the user typed it.
    const AXElementRef nameField = parts.field;
    const AXElementRef header = gtkHeader(parts.pathBar);
    const std::optional<QString> name = typedName(nameField);
    for (int attempt = 0; attempt < 2; ++attempt) {
        // A location field the chooser still shows with a location in it (the last move's) takes
        // the next one as it is; otherwise it is asked for. Refused when the field already shows;
        // a chooser still settling may drop it, so it is asked again each second until it shows.
        AXElementRef field = attempt == 0 && !name && nameField
                && axString(nameField, ax::value).value_or(QString()).startsWith(QLatin1Char('/'))
            ? nameField
            : nullptr;
        if (!field) {
            dialog.chooser->performAction(AXAction::showLocation);
            QDeadlineTimer askAgain(1000);
            LocationFieldSearch search(dialog, header, kept ? kept->locationBox : nullptr);
            field = waitFor(
                [&] {
                    AXElementRef shown = search.look();
                    if (!shown && askAgain.hasExpired()) {
                        dialog.chooser->performAction(AXAction::showLocation);
                        askAgain.setRemainingTime(1000);
                    }
                    return shown;
                },
                waits().field);
        }
        if (!field)
            return FileDialogMove::noField;
        if (kept)
            kept->locationBox = axElement(field, ax::parent).value_or(nullptr);
        const QString typed = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
        field->setText(typed);
        // The first Enter goes at once: what the chooser showed before it was read just now, and a
        // look at its bar would only wait on the chooser while it starts looking the location up
        // (10 to 170 ms out of a big folder). One it drops goes again after kRepeatInterval.
        LocationEnter enter(field, typed, watch);
        enter();
        QDeadlineTimer barSeen(kHiddenBarPatience);
        bool barHidden = false;
        const auto arrived = [&] {
            if (watch.shows(folder))
                return true;
            if (watch.lastShown())
                barSeen.setRemainingTime(kHiddenBarPatience);
            barHidden = attempt == 0 && barSeen.hasExpired();
            return barHidden;
        };
        if (waitUntil(arrived, waits().show, enter, kRepeatInterval) && !barHidden) {
            if (shown)
                shown();
            if (name && keepName(nameField, *name))
                closeCompletionList(dialog, nameField);
            return FileDialogMove::moved;
        }
    }
    return FileDialogMove::notMoved;
}

FileDialogMove moveQt(const FileDialog &dialog, const QString &folder, const std::function<void()> &shown)
{
    FolderWatch watch(dialog);
    const std::optional<QString> name = typedName(dialog.chooser);
    const AXElementRef accept = axFindControl(dialog.window, [](const AXElementRef &e) {
        return hasRole(e, QStringLiteral("push button")) && axBool(e, ax::isDefault).value_or(false);
    });
    if (!accept)
        return FileDialogMove::noField;
    for (int attempt = 0; attempt < 2; ++attempt) {
        dialog.chooser->setText(folder);
        accept->performAction(AXAction::press);
        if (waitUntil([&] { return watch.shows(folder); }, waits().show)) {
            if (shown)
                shown();
            if (name)
                (void)keepName(dialog.chooser, *name);
            return FileDialogMove::moved;
        }
    }
    return FileDialogMove::notMoved;
}

} // namespace

void setFileDialogWaits(const FileDialogWaits &waits)
{
    const std::lock_guard lock(waitsMutex);
    configuredWaits = waits;
}

std::optional<FileDialog> findFileDialog(const AXElementRef &application)
{
    for (const AXElementRef &window : windowsOf(application))
        if (std::optional<FileDialog> dialog = dialogIn(window))
            return dialog;
    return std::nullopt;
}

std::optional<QString> fileDialogFolder(const FileDialog &dialog)
{
    if (dialog.kind == FileDialog::Kind::gtk)
        return pathNamedBy(pathBarOf(dialog));
    // The "Look in" box: Qt gives its path as the box's value or, through AT-SPI, as its name.
    const auto pathOf = [](const AXElementRef &e) -> std::optional<QString> {
        for (const QString &attribute : {ax::value, ax::title})
            if (const std::optional<QString> text = axString(e, attribute); text && text->startsWith(QLatin1Char('/')))
                return text;
        return std::nullopt;
    };
    const AXElementRef lookIn = axFindControl(
        dialog.window, [&](const AXElementRef &e) { return hasRole(e, QStringLiteral("combo box")) && pathOf(e); });
    return lookIn ? pathOf(lookIn) : std::nullopt;
}

FileDialogMove moveFileDialog(const FileDialog &dialog, const QString &folder, const std::function<void()> &shown,
                              FileDialogParts *kept)
{
    if (messageBoxShown(dialog))
        return FileDialogMove::blocked;
    return dialog.kind == FileDialog::Kind::gtk ? moveGtk(dialog, folder, shown, kept) : moveQt(dialog, folder, shown);
}

} // namespace qb
