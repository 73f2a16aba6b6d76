/*
 * Speaks a one-line request and a one-line answer over a Unix socket in the user's private folder.
 * handOffToRunningInstance() is the asking side and waits for the answer in place; listen() makes
 * this process the answering side, served by socket notifiers on the event loop. Call the hand-off
 * first, since listen() removes the socket file it finds.
 */
#include "SingleInstance.h"

#include "PrivateTemp.h"

#include <QFile>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <memory>
#include <optional>
#include <unistd.h>

namespace qb {
namespace {
// "reopen on=<display>\n" asks; the running program answers "display <its display>\n". A start
// of an older build sends "reopen\n" alone and is taken as one on the same display.
const QByteArray kReopen = QByteArrayLiteral("reopen");
const QByteArray kOn = QByteArrayLiteral(" on=");
const QByteArray kDisplay = QByteArrayLiteral("display ");
constexpr qsizetype kMaxLine = 4096;

// Turns a path into a socket address, or nothing when it is empty or too long. The strict bound
// keeps room for the ending zero, which the zeroed struct supplies: with Linux's 108-byte
// sun_path, 107 bytes fit and 108 do not.
std::optional<sockaddr_un> addressOf(const QString &path)
{
    const QByteArray encoded = QFile::encodeName(path);
    sockaddr_un address{};
    if (encoded.isEmpty() || size_t(encoded.size()) >= sizeof address.sun_path)
        return std::nullopt;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
    return address;
}

// Waits up to `timeoutMs` for `events` on `fd`; false on time-out or error.
bool waitFor(int fd, short events, int timeoutMs)
{
    pollfd entry{fd, events, 0};
    for (;;) {
        const int ready = ::poll(&entry, 1, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        return ready > 0;
    }
}

// Loops because send() may take only part of the bytes. The time-out applies to each wait for
// space, not to the whole message. MSG_NOSIGNAL turns a closed peer into an error return instead
// of a SIGPIPE that would end the process.
bool sendAll(int fd, const QByteArray &bytes, int timeoutMs)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t sent = ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && errno == EAGAIN && waitFor(fd, POLLOUT, timeoutMs))
            continue;
        if (sent <= 0)
            return false;
        done += sent;
    }
    return true;
}

// Reads up to a line end, the other side's close or `timeoutMs` without data.
QByteArray readLine(int fd, int timeoutMs)
{
    QByteArray line;
    char buffer[512];
    // The size is checked before each read, so the result can pass the limit by part of a buffer:
    // 4095 + 512 = 4607 bytes at most.
    while (!line.contains('\n') && line.size() < kMaxLine && waitFor(fd, POLLIN, timeoutMs)) {
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0)
            break;
        line.append(buffer, got);
    }
    return line;
}

} // namespace

SingleInstance::SingleInstance(const QString &display, QObject *parent)
    : QObject(parent)
    , m_display(display)
{ }

SingleInstance::~SingleInstance()
{
    // An instance that never listened must leave the socket file alone: it may belong to the
    // running one.
    if (m_listener < 0)
        return;
    ::close(m_listener);
    if (const auto address = addressOf(socketPath()))
        ::unlink(address->sun_path);
}

QString SingleInstance::currentDisplay()
{
    const QString x11 = qEnvironmentVariable("DISPLAY");
    return x11.isEmpty() ? qEnvironmentVariable("WAYLAND_DISPLAY") : x11;
}

QString SingleInstance::socketPath() const
{
    const auto folder = privateTempFolder();
    return folder ? *folder + QStringLiteral("/instance.sock") : QString();
}

SingleInstance::HandOff SingleInstance::handOffToRunningInstance()
{
    const auto address = addressOf(socketPath());
    if (!address)
        return {};
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return {};
    const auto closer = qScopeGuard([fd] { ::close(fd); });
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&*address), sizeof *address) != 0)
        return {};
    if (!sendAll(fd, kReopen + kOn + m_display.toUtf8() + '\n', 500))
        return {};
    // Once the request is sent, the start counts as handed over; only an answer naming a different
    // display changes that, so silence for 2 seconds still means reopened.
    HandOff out{HandOff::Outcome::reopened, {}};
    const QByteArray answer = readLine(fd, 2000);
    if (answer.startsWith(kDisplay)) {
        const QString running = QString::fromUtf8(answer.mid(kDisplay.size()).trimmed());
        if (running != m_display)
            out = {HandOff::Outcome::otherDisplay, running};
    }
    return out;
}

bool SingleInstance::listen()
{
    const QString path = socketPath();
    const auto address = addressOf(path);
    if (!address)
        return false;
    m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_listener < 0)
        return false;
    // A socket left by a crashed run is stale: nobody answered on it above.
    ::unlink(address->sun_path);
    // The order matters: connections are refused until ::listen(), so nobody gets in before the
    // file is limited to its owner.
    if (::bind(m_listener, reinterpret_cast<const sockaddr *>(&*address), sizeof *address) != 0
        || ::chmod(address->sun_path, S_IRUSR | S_IWUSR) != 0 || ::listen(m_listener, 8) != 0) {
        ::close(std::exchange(m_listener, -1));
        return false;
    }
    auto *notifier = new QSocketNotifier(m_listener, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &SingleInstance::acceptConnections);
    return true;
}

void SingleInstance::acceptConnections()
{
    for (;;) {
        // Non-blocking, so the loop ends with an error once no connection is waiting instead of
        // stalling the event loop.
        const int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (connection < 0 && errno == EINTR)
            continue;
        if (connection < 0)
            return;
        auto *notifier = new QSocketNotifier(connection, QSocketNotifier::Read, this);
        // Shared with the handler, since a request may arrive in pieces over several calls.
        auto line = std::make_shared<QByteArray>();
        connect(notifier, &QSocketNotifier::activated, this, [this, notifier, connection, line] {
            // What has arrived, without waiting: the request is one short line.
            char buffer[512];
            const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
            if (got < 0 && (errno == EINTR || errno == EAGAIN))
                return;
            if (got > 0)
                line->append(buffer, got);
            // A line end, the size limit, a close or an error goes on to the answer; otherwise the
            // handler waits for more.
            if (got > 0 && !line->contains('\n') && line->size() < kMaxLine)
                return;
            // Stopped before the descriptor closes, and deleted later because its own signal is
            // still running.
            notifier->setEnabled(false);
            notifier->deleteLater();
            answer(connection, line->trimmed());
            ::close(connection);
        });
    }
}

// One request per connection, as a second start sends it.
void SingleInstance::answer(int connection, const QByteArray &line)
{
    if (!line.startsWith(kReopen))
        return;
    // A bare request counts as the same display. For a program running on :0, "reopen on=:1" gets
    // "display :0" back and emits no signal.
    const bool sameDisplay = line == kReopen
        || (line.startsWith(kReopen + kOn) && QString::fromUtf8(line.mid(kReopen.size() + kOn.size())) == m_display);
    sendAll(connection, kDisplay + m_display.toUtf8() + '\n', 500);
    if (sameDisplay)
        emit reopenRequested();
}

} // namespace qb

#include "moc_SingleInstance.cpp"
