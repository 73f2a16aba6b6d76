#include "PdfPageDrawer.h"

#include "CancelToken.h"
#include "ChildLaunch.h"
#include "FdIo.h"
#include "Localized.h"
#include "PdfDocument.h"
#include "PdfEngine.h"
#include "PdfRenderProtocol.h"
#include "WriteConfinement.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QTemporaryFile>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <deque>
#include <future>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace qb {

// A started helper's end, collected by whichever notices it first: the drawer that ends it or
// finds it gone, or the launcher, which watches every helper so that one ending on its own while
// idle is not left a zombie until its drawer's next draw.
class HelperEnd final
{
public:
    HelperEnd(pid_t pid, int pidfd)
        : pid(pid)
        , pidfd(pidfd)
    { }
    ~HelperEnd()
    {
        if (pidfd >= 0)
            close(pidfd);
    }
    Q_DISABLE_COPY_MOVE(HelperEnd)

    const pid_t pid;
    const int pidfd; // -1 where the kernel offers none: then only the drawer collects it

    bool collected()
    {
        const std::lock_guard lock(m_lock);
        return m_status.has_value();
    }
    // Not once collected: its process id may belong to another process by then.
    void kill()
    {
        const std::lock_guard lock(m_lock);
        if (!m_status)
            ::kill(pid, SIGKILL);
    }
    // Collects it if it has ended; true when it is collected.
    bool collectIfEnded() { return collect(WNOHANG); }
    // Waits for it to end: its exit status, or -1 when a signal ended it.
    int wait()
    {
        pollfd ended{pidfd, POLLIN, 0};
        while (pidfd >= 0 && poll(&ended, 1, -1) < 0 && errno == EINTR) { }
        collect(0);
        const std::lock_guard lock(m_lock);
        return m_status.value_or(-1);
    }

private:
    bool collect(int options)
    {
        const std::lock_guard lock(m_lock);
        if (m_status)
            return true;
        int status = 0;
        pid_t done;
        while ((done = waitpid(pid, &status, options)) < 0 && errno == EINTR) { }
        if (done == 0)
            return false;
        m_status = done == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return true;
    }

    std::mutex m_lock;
    std::optional<int> m_status;
};

namespace {

using namespace std::chrono;
using pdfrender::Reply;
using pdfrender::Request;

std::atomic<qint64> g_pageTimeLimit{PdfPageDrawer::defaultPageTimeLimit.count()};
std::atomic<qint64> g_idleTime{PdfPageDrawer::defaultIdleTime.count()};
QMutex g_programLock;
QString g_program;

// Qt Pdf, its fonts and one page of the largest size asked for, three times over (the renderer's
// bitmap, the copy in the image, the page being handed over), with room to spare.
constexpr quint64 kMemoryLimit = (quint64(1) << 30) + quint64(pdfrender::kMaxPixels) * 4 * 3;
// How often keepGoing is asked while a page is drawn.
constexpr milliseconds kCheckEvery{100};
// Where a helper finds the file it was handed (ChildStreams::extra).
constexpr char kHandedFile[] = "/proc/self/fd/3";

// A started child dies with the thread that started it, so that no helper outlives a crashed
// program. Worker threads come and go, so helpers are started from one thread that lives as long
// as the program (made once and never freed: it may still be waiting when the program ends). The
// same thread collects each helper as it ends.
class Launcher final
{
public:
    // Nothing when the helper could not be started.
    static std::shared_ptr<HelperEnd> launch(const ProcessRequest &request, int socket, int file)
    {
        static Launcher *launcher = new Launcher;
        std::packaged_task<std::shared_ptr<HelperEnd>()> task([&request, socket, file] {
            const WriteConfinement none{QStringList()};
            const LaunchedChild child = launchChild(request, ChildStreams{socket, socket, STDERR_FILENO, file}, none);
            if (child.pid <= 0)
                return std::shared_ptr<HelperEnd>();
            // Not collected by anyone yet, so the id cannot name another process.
            auto end = std::make_shared<HelperEnd>(child.pid, int(syscall(SYS_pidfd_open, child.pid, 0)));
            if (end->pidfd >= 0)
                launcher->m_watched.push_back(end);
            return end;
        });
        auto launched = task.get_future();
        {
            const std::lock_guard lock(launcher->m_lock);
            launcher->m_tasks.push_back(std::move(task));
        }
        const quint64 one = 1;
        fdio::writeAll(launcher->m_wake, &one, sizeof one);
        return launched.get();
    }

private:
    Launcher()
        : m_wake(eventfd(0, EFD_CLOEXEC))
    {
        std::thread([this] {
            for (;;)
                serve();
        }).detach();
    }

    // Waits for a task or a helper's end, and handles what came.
    void serve()
    {
        std::vector<pollfd> fds{{m_wake, POLLIN, 0}};
        for (const auto &end : m_watched)
            fds.push_back({end->pidfd, POLLIN, 0});
        // Without a way to be woken, tasks are looked for a few times a second.
        if (poll(fds.data(), nfds_t(fds.size()), m_wake < 0 ? 100 : -1) < 0) {
            if (errno == EINTR)
                return;
            // An error that stays (no memory, more helpers than descriptors allowed) must not
            // spin: tasks are then looked for a few times a second, as without a way to be woken.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            runTasks();
            return;
        }
        // Ended helpers, and those their drawers have collected already, are watched no longer.
        std::vector<std::shared_ptr<HelperEnd>> watched;
        for (size_t i = 0; i < m_watched.size(); ++i) {
            if (fds[i + 1].revents == 0 || !m_watched[i]->collectIfEnded())
                watched.push_back(std::move(m_watched[i]));
        }
        m_watched = std::move(watched);
        if (m_wake >= 0 && fds[0].revents == 0)
            return;
        quint64 count = 0;
        fdio::readAll(m_wake, &count, sizeof count);
        runTasks();
    }

    void runTasks()
    {
        std::deque<std::packaged_task<std::shared_ptr<HelperEnd>()>> tasks;
        {
            const std::lock_guard lock(m_lock);
            tasks.swap(m_tasks);
        }
        for (auto &task : tasks)
            task();
    }

    const int m_wake;
    std::mutex m_lock;
    std::deque<std::packaged_task<std::shared_ptr<HelperEnd>()>> m_tasks;
    std::vector<std::shared_ptr<HelperEnd>> m_watched; // only this thread's
};

QString besideEngine()
{
    static const QString path = pdfEngineFolder() + QLatin1Char('/') + QString::fromLatin1(pdfrender::kHelperFile);
    return path;
}

} // namespace

// A running helper: its process and our end of the socket both ends of its standard streams are.
struct PdfPageDrawer::Helper {
    std::shared_ptr<HelperEnd> end;
    int socket = -1;

    ~Helper()
    {
        if (socket >= 0)
            close(socket);
        end->kill();
        end->wait();
    }
};

// The limits of one draw, shared by its attempts.
struct PdfPageDrawer::Wait {
    steady_clock::time_point deadline;
    const PageDrawBounds &bounds;
    CancelToken &own;

    // Waits until `socket` has bytes or has closed; otherwise says why it stopped.
    std::optional<PageDrawStatus> until(int socket) const
    {
        for (;;) {
            if (own.isCancelled() || (bounds.cancel && bounds.cancel->isCancelled()))
                return PageDrawStatus::cancelled;
            if (bounds.keepGoing && !bounds.keepGoing())
                return PageDrawStatus::cancelled;
            const auto left = duration_cast<milliseconds>(deadline - steady_clock::now());
            if (left <= milliseconds(0))
                return PageDrawStatus::timedOut;
            pollfd fds[3]{{socket, POLLIN, 0},
                          {own.descriptor(), POLLIN, 0},
                          {bounds.cancel ? bounds.cancel->descriptor() : -1, POLLIN, 0}};
            const milliseconds slice = bounds.keepGoing ? std::min(left, kCheckEvery) : left;
            const int ready = poll(fds, 3, int(std::min<qint64>(slice.count() + 1, 1 << 30)));
            if (ready < 0 && errno != EINTR)
                return PageDrawStatus::helperFailed;
            if (ready > 0 && fds[0].revents != 0)
                return std::nullopt;
        }
    }

    // Reads exactly `length` bytes; false with `stopped` set when the wait ended first, false
    // alone when the helper closed its end.
    bool read(int socket, void *data, size_t length, std::optional<PageDrawStatus> &stopped) const
    {
        auto *bytes = static_cast<char *>(data);
        while (length > 0) {
            stopped = until(socket);
            if (stopped)
                return false;
            const ssize_t n = recv(socket, bytes, length, MSG_DONTWAIT);
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (n <= 0)
                return false;
            bytes += n;
            length -= size_t(n);
        }
        return true;
    }
};

PdfPageDrawer::PdfPageDrawer(const QString &path, const QString &identity)
    : m_path(path)
    , m_identity(identity)
{ }

PdfPageDrawer::PdfPageDrawer(const PdfDocument &document)
    : m_path(document.path())
    , m_identity(document.fileIdentity())
    , m_opened(document.duplicateFile())
{ }

PdfPageDrawer::PdfPageDrawer(const QString &path, std::unique_ptr<QTemporaryFile> file)
    : m_path(path)
    , m_file(std::move(file))
{ }

std::unique_ptr<PdfPageDrawer> PdfPageDrawer::forBytes(const QByteArray &bytes)
{
    auto file = std::make_unique<QTemporaryFile>(QDir::temp().filePath(QStringLiteral("quillbrook-page-XXXXXX.pdf")));
    if (!file->open() || file->write(bytes) != bytes.size() || !file->flush())
        return nullptr;
    const QString path = file->fileName();
    return std::unique_ptr<PdfPageDrawer>(new PdfPageDrawer(path, std::move(file)));
}

PdfPageDrawer::~PdfPageDrawer()
{
    cancel();
    const std::lock_guard drawing(m_drawing);
    end();
    if (m_opened >= 0)
        close(m_opened);
}

void PdfPageDrawer::cancel()
{
    const std::lock_guard lock(m_state);
    if (m_current)
        m_current->cancel();
}

void PdfPageDrawer::stop()
{
    cancel();
    const std::lock_guard drawing(m_drawing);
    end();
}

void PdfPageDrawer::end()
{
    std::unique_ptr<Helper> helper;
    {
        const std::lock_guard lock(m_state);
        helper = std::move(m_helper);
    }
}

qint64 PdfPageDrawer::helperProcess() const
{
    const std::lock_guard lock(m_state);
    return m_helper && !m_helper->end->collected() ? m_helper->end->pid : 0;
}

PageDrawing PdfPageDrawer::draw(int index, QSize pixels, const PageDrawBounds &bounds)
{
    if (pixels.isEmpty() || qint64(pixels.width()) * pixels.height() > pdfrender::kMaxPixels || index < 0)
        return {};
    const std::lock_guard drawing(m_drawing);
    auto own = std::make_shared<CancelToken>();
    {
        const std::lock_guard lock(m_state);
        m_current = own;
    }
    const Wait wait{steady_clock::now() + bounds.time.value_or(pageTimeLimit()), bounds, *own};
    PageDrawing result;
    // A helper that ended on its own while idle, or died between draws, is started again once;
    // one that ended while drawing this page would only end again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        Loss loss = Loss::none;
        result = this->attempt(index, pixels, wait, loss);
        if (loss == Loss::none)
            break;
        const bool quiet = m_helper && m_helper->end->wait() == 0;
        end();
        result.status = PageDrawStatus::helperFailed;
        if (loss == Loss::whileDrawing && !quiet)
            break;
    }
    const std::lock_guard lock(m_state);
    m_current.reset();
    return result;
}

PageDrawing PdfPageDrawer::attempt(int index, QSize pixels, const Wait &wait, Loss &loss)
{
    // One that ended while idle has been collected; its socket goes with it.
    if (m_helper && m_helper->end->collected())
        end();
    if (!m_helper) {
        PageDrawStatus failure = PageDrawStatus::helperFailed;
        if (!start(wait, failure))
            return {QImage(), failure};
    }
    const int socket = m_helper->socket;
    const Request request{index, pixels.width(), pixels.height()};
    if (send(socket, &request, sizeof request, MSG_NOSIGNAL) != ssize_t(sizeof request)) {
        loss = Loss::beforeRequest;
        return {};
    }
    std::optional<PageDrawStatus> stopped;
    const auto stop = [&](PageDrawStatus status) {
        // The helper is somewhere inside the page: only ending it stops the renderer.
        end();
        return PageDrawing{QImage(), status};
    };
    Reply reply;
    if (!wait.read(socket, &reply, sizeof reply, stopped)) {
        if (stopped)
            return stop(*stopped);
        loss = Loss::whileDrawing;
        return {};
    }
    if (reply.status == pdfrender::tooComplex)
        return {QImage(), PageDrawStatus::tooComplex};
    if (reply.status != pdfrender::drawn || reply.width != pixels.width() || reply.height != pixels.height())
        return {QImage(), PageDrawStatus::failed};
    QImage image(pixels, QImage::Format_RGB32);
    if (image.isNull())
        return stop(PageDrawStatus::failed);
    // Rows of 32-bit pixels need no padding: the image's rows are one block, read as it comes.
    if (!wait.read(socket, image.bits(), size_t(image.sizeInBytes()), stopped)) {
        if (stopped)
            return stop(*stopped);
        loss = Loss::whileDrawing;
        return {};
    }
    return {image, PageDrawStatus::drawn};
}

bool PdfPageDrawer::start(const Wait &wait, PageDrawStatus &failure)
{
    const QString helper = program();
    if (!QFileInfo(helper).isExecutable())
        return false;
    int sockets[2]{-1, -1};
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0)
        return false;
    // A thumbnail passes in one or two turns instead of dozens.
    const int buffer = 1 << 20;
    setsockopt(sockets[0], SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    setsockopt(sockets[1], SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    ProcessRequest request;
    request.program = helper;
    // A file handed over is the document's own, and no identity is checked: losing its name
    // changed its change time.
    request.arguments = {QString::number(PdfDocument::drawnContentLimit()), QString::number(idleTime().count()),
                         m_opened >= 0 ? QString::fromLatin1(kHandedFile) : m_path};
    if (m_opened < 0 && !m_identity.isEmpty())
        request.arguments.append(m_identity);
    // A sanitizer's shadow memory takes terabytes of address space: a helper built with one
    // (as this program then is) runs without the limit.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    request.memoryLimit = kMemoryLimit;
#endif
    request.keepInGroup = true;
    // Each thread's own allocation arena would reserve 64 MiB of address space for nothing.
    request.environment = {{QStringLiteral("MALLOC_ARENA_MAX"), QStringLiteral("2")}};
    std::shared_ptr<HelperEnd> launched = Launcher::launch(request, sockets[1], m_opened);
    close(sockets[1]);
    if (!launched) {
        close(sockets[0]);
        return false;
    }
    auto started = std::make_unique<Helper>();
    started->socket = sockets[0];
    started->end = std::move(launched);
    {
        const std::lock_guard lock(m_state);
        m_helper = std::move(started);
    }
    std::optional<PageDrawStatus> stopped;
    Reply opened;
    if (!wait.read(m_helper->socket, &opened, sizeof opened, stopped) || opened.status != pdfrender::ready) {
        failure = stopped                            ? *stopped
            : opened.status == pdfrender::unreadable ? PageDrawStatus::unreadable
                                                     : PageDrawStatus::helperFailed;
        end();
        return false;
    }
    return true;
}

milliseconds PdfPageDrawer::pageTimeLimit()
{
    return milliseconds(g_pageTimeLimit.load());
}

void PdfPageDrawer::setPageTimeLimit(milliseconds limit)
{
    g_pageTimeLimit = limit.count();
}

milliseconds PdfPageDrawer::idleTime()
{
    return milliseconds(g_idleTime.load());
}

void PdfPageDrawer::setIdleTime(milliseconds time)
{
    g_idleTime = time.count();
}

QString PdfPageDrawer::program()
{
    const QMutexLocker lock(&g_programLock);
    return g_program.isEmpty() ? besideEngine() : g_program;
}

void PdfPageDrawer::setProgram(const QString &path)
{
    const QMutexLocker lock(&g_programLock);
    g_program = path;
}

QString pageDrawProblem(PageDrawStatus status)
{
    switch (status) {
    case PageDrawStatus::drawn: return {};
    case PageDrawStatus::tooComplex: return localized(QStringLiteral("Trang quá phức tạp để vẽ"));
    case PageDrawStatus::timedOut: return localized(QStringLiteral("Trang vẽ quá lâu nên đã dừng"));
    case PageDrawStatus::cancelled: return localized(QStringLiteral("Đã huỷ"));
    case PageDrawStatus::failed: return localized(QStringLiteral("Không vẽ được trang PDF"));
    case PageDrawStatus::unreadable: return localized(QStringLiteral("Không đọc được PDF"));
    case PageDrawStatus::helperFailed:
        return localizedFormat(QStringLiteral("Trình vẽ trang PDF (%@) không chạy được hoặc dừng giữa chừng"),
                               {QString::fromLatin1(pdfrender::kHelperFile)});
    }
    return {};
}

} // namespace qb
