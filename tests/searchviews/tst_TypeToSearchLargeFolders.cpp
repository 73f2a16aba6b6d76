#include <atspi/atspi.h>

#include "AtspiCall.h"
#include "AtspiElement.h"
#include "AtspiElements.h"
#include "DesktopSession.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>
#include <xcb/xcb.h>

using namespace qb;
using namespace std::chrono_literals;

namespace {

// Names without the letters typed below: the panel finds nothing to select in the file manager.
QString entryName(int index)
{
    return QStringLiteral("file-%1.txt").arg(index, 5, 10, QLatin1Char('0'));
}
const QStringList kLetters{QStringLiteral("q"), QStringLiteral("j"), QStringLiteral("k"), QStringLiteral("w")};

// Far below the seconds a question that reaches every row costs the file manager, far above what
// one that reaches none does: a check of the cost, not a timing.
constexpr qint64 kMaxCpuPerQuestionMs = 60;

bool makeEntries(const QString &folder, int count)
{
    if (!QDir().mkpath(folder))
        return false;
    for (int i = 0; i < count; ++i) {
        const int fd = ::open(QFile::encodeName(QDir(folder).filePath(entryName(i))).constData(),
                              O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        ::close(fd);
    }
    return true;
}

// The CPU time the process has used, user and system.
qint64 cpuMs(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return (fields.at(11).toLongLong() + fields.at(12).toLongLong()) * 1000 / ::sysconf(_SC_CLK_TCK);
}

// Whether the process has used no CPU time for half a second: a file manager that has listed a
// folder goes on with its own work (types, icons) for a while, and a program that is busy answers
// no question in a key's time.
class IdleWatch
{
public:
    explicit IdleWatch(qint64 pid)
        : m_pid(pid)
    { }
    bool idle()
    {
        const qint64 now = cpuMs(m_pid);
        if (now != m_last || !m_since.isValid()) {
            m_last = now;
            m_since.start();
        }
        return m_since.elapsed() >= 500;
    }

private:
    qint64 m_pid;
    qint64 m_last = -1;
    QElapsedTimer m_since;
};

int rowCount(const AXElementRef &element)
{
    const auto *atspi = dynamic_cast<const AtspiElement *>(element.get());
    if (!atspi)
        return -1;
    AtspiCall call(2s);
    AtspiTable *table = call.connected() ? atspi_accessible_get_table_iface(atspi->handle()) : nullptr;
    if (!table)
        return -1;
    GError *error = nullptr;
    const int rows = atspi_table_get_n_rows(table, &error);
    g_clear_error(&error);
    g_object_unref(table);
    return rows;
}

// Whether the file manager's view lists all `count` entries (asked of the view's table alone:
// none of its rows is reached).
bool listsAll(AtspiElements &elements, qint64 pid, int count)
{
    return axFindControl(
               elements.application(pid, 2s),
               [&](const AXElementRef &e) {
                   const QString role = axString(e, ax::roleName).value_or(QString());
                   return (role == QLatin1String("table") || role == QLatin1String("tree table"))
                       && rowCount(e) == count;
               },
               16, 600)
        != nullptr;
}

// The texts of the program's text fields.
QStringList fieldTexts(AtspiElements &elements, qint64 pid)
{
    QStringList texts;
    axFind(elements.application(pid, 500ms), [&](const AXElementRef &element) {
        if (axString(element, ax::role) == QStringLiteral("AXTextField"))
            texts << axString(element, ax::value).value_or(QString());
        return false;
    });
    return texts;
}

// The X server's keyboard, to find a key's code.
xcb_keycode_t keycodeOf(xcb_connection_t *x, xcb_keysym_t keysym)
{
    const xcb_setup_t *setup = xcb_get_setup(x);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t *mapping
        = xcb_get_keyboard_mapping_reply(x, xcb_get_keyboard_mapping(x, setup->min_keycode, uint8_t(count)), nullptr);
    if (!mapping)
        return 0;
    const xcb_keysym_t *keysyms = xcb_get_keyboard_mapping_keysyms(mapping);
    xcb_keycode_t found = 0;
    for (int i = 0; i < count && !found; ++i)
        if (keysyms[i * mapping->keysyms_per_keycode] == keysym)
            found = xcb_keycode_t(setup->min_keycode + i);
    free(mapping);
    return found;
}

// Whether another client holds `code` with Shift and Caps Lock on `window`: the server refuses
// the same grab to a second client. A combination no test types, and two keys asked in turn, so
// that a probe which happens to come at the moment the program grabs leaves it nothing missing.
bool keyHeldByOther(xcb_connection_t *x, xcb_window_t window, xcb_keycode_t code)
{
    const uint16_t modifiers = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_LOCK;
    xcb_generic_error_t *error = xcb_request_check(
        x, xcb_grab_key_checked(x, 0, window, modifiers, code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    const bool refused = error && error->error_code == 10; // BadAccess
    if (!error) {
        xcb_ungrab_key(x, code, window, modifiers);
        xcb_flush(x);
    }
    free(error);
    return refused;
}

} // namespace

// Type-to-search in Thunar and Nemo windows showing large folders: the first letter typed once
// the window is open, and each later one, opens the panel, as on a small folder, and the
// question behind each key costs the file manager little of its time however many rows it shows.
class TypeToSearchLargeFoldersTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<test::DesktopSession> m_session;
    xcb_connection_t *m_x = nullptr;
    qint64 m_app = 0;

    bool panelShown() const
    {
        for (const QRect &frame : m_session->shownWindows(m_app))
            if (frame.width() >= 520 && frame.height() >= 340)
                return true;
        return false;
    }

    void key(const QString &name)
    {
        const ProcessResult typed = m_session->run(QStringLiteral("xdotool"), {QStringLiteral("key"), name});
        QVERIFY2(typed.succeeded(), typed.output.constData());
    }

    QString shownWindow(qint64 pid) const
    {
        const QByteArray found = m_session
                                     ->run(QStringLiteral("xdotool"),
                                           {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                            QStringLiteral("--pid"), QString::number(pid)})
                                     .output;
        for (const QByteArray &line : found.split('\n')) {
            bool number = false;
            line.trimmed().toULongLong(&number);
            if (number)
                return QString::fromLatin1(line.trimmed());
        }
        return {};
    }

    void typeInto(int entries)
    {
        QFETCH(test::SessionFileManager, fileManager);
        test::DesktopSession &session = *m_session;
        const QString folder
            = QDir(session.home()).filePath(QStringLiteral("%1-%2").arg(fileManager.name).arg(entries));
        QVERIFY(makeEntries(folder, entries));
        const qint64 pid = session.startFileManager(fileManager, folder);
        QVERIFY(pid > 0);
        const auto ended = qScopeGuard([&] { session.end(pid); });
        QString window;
        QVERIFY2(test::waitUntil([&] { return !(window = shownWindow(pid)).isEmpty(); }), qPrintable(session.log(pid)));
        session.run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
        AtspiElements elements;
        QVERIFY2(test::waitUntil([&] { return listsAll(elements, pid, entries); }, 20min),
                 qPrintable(session.log(pid)));
        IdleWatch fileManagerWork(pid);
        QVERIFY(test::waitUntil([&] { return fileManagerWork.idle(); }, 10min));
        // The program takes the window's keys once it sees the window in front.
        const xcb_window_t id = window.toUInt();
        const xcb_keycode_t probes[] = {keycodeOf(m_x, 'z'), keycodeOf(m_x, 'y')};
        int probe = 0;
        QVERIFY2(test::waitUntil([&] { return keyHeldByOther(m_x, id, probes[probe++ % 2]); }),
                 qPrintable(session.log(m_app)));

        for (const QString &letter : kLetters) {
            key(letter);
            const auto typed = [&] { return panelShown() && fieldTexts(elements, m_app).contains(letter); };
            QVERIFY2(test::waitUntil(typed, 20s),
                     qPrintable(QStringLiteral("%1 %2 entries, letter %3: panel shown %4, its fields [%5]\n%6")
                                    .arg(fileManager.name)
                                    .arg(entries)
                                    .arg(letter)
                                    .arg(panelShown())
                                    .arg(fieldTexts(elements, m_app).join(QStringLiteral("|")))
                                    .arg(session.log(m_app))));
            key(QStringLiteral("Escape"));
            QVERIFY2(test::waitUntil([&] { return !panelShown(); }, 20s), qPrintable(session.log(m_app)));
            // The file manager kept the keyboard and opened nothing of its own (its type-ahead).
            QCOMPARE(QString::fromLatin1(
                         session.run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}).output.trimmed()),
                     window);
            QCOMPARE(session.shownWindows(pid).size(), 1);
        }

        // What the question behind each key costs the file manager, asked as the program asks it.
        QVERIFY(test::waitUntil([&] { return fileManagerWork.idle(); }, 10min));
        for (int question = 0; question < 5; ++question) {
            const qint64 before = cpuMs(pid);
            const DesktopResult<bool> typing = elements.typingFocused(pid, 10s);
            const qint64 spent = cpuMs(pid) - before;
            QVERIFY(typing.ok());
            QVERIFY(!*typing);
            QVERIFY2(spent <= kMaxCpuPerQuestionMs,
                     qPrintable(QStringLiteral("%1 %2 entries: %3 ms of the file manager's time")
                                    .arg(fileManager.name)
                                    .arg(entries)
                                    .arg(spent)));
        }
    }

    void fileManagers()
    {
        QTest::addColumn<test::SessionFileManager>("fileManager");
        for (const test::SessionFileManager &fileManager : test::sessionFileManagers())
            if (fileManager.name == QLatin1String("Thunar") || fileManager.name == QLatin1String("Nemo"))
                QTest::newRow(qPrintable(fileManager.name)) << fileManager;
    }

private slots:
    void initTestCase()
    {
        m_session = std::make_unique<test::DesktopSession>();
        QVERIFY2(m_session->isReady(), qPrintable(m_session->error()));
        m_x = xcb_connect(qPrintable(m_session->display()), nullptr);
        QVERIFY(m_x && !xcb_connection_has_error(m_x));
        for (const test::SessionFileManager &fileManager : test::sessionFileManagers())
            QVERIFY2(m_session->useListView(fileManager), qPrintable(fileManager.name));
        m_app = m_session->start(QStringLiteral(QB_PROGRAM));
        QVERIFY(m_app > 0);
        QVERIFY2(test::waitUntil([&] { return !m_session->shownWindows(m_app).isEmpty(); }, 30s),
                 qPrintable(m_session->log(m_app)));
    }
    void cleanupTestCase()
    {
        if (m_session && m_app > 0)
            m_session->end(m_app);
        if (m_x)
            xcb_disconnect(m_x);
        m_session.reset();
    }

    void aThousandEntries_data() { fileManagers(); }
    void aThousandEntries() { typeInto(1000); }
    void twentyThousandEntries_data() { fileManagers(); }
    void twentyThousandEntries() { typeInto(20000); }
};

QTEST_GUILESS_MAIN(TypeToSearchLargeFoldersTest)
#include "tst_TypeToSearchLargeFolders.moc"
