// quillbrook-fetch: makes one HTTPS request for the program and streams the answer back as
// frames (FetchProtocol.h). The network library, its TLS back end and OpenSSL are loaded here,
// in a process that ends with the request, never in the long-running program.
#include "FdIo.h"
#include "FetchProtocol.h"
#include "NetworkCall.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QSocketNotifier>
#include <QtEndian>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <sys/prctl.h>
#include <unistd.h>

using namespace qb::fetch;

namespace {

// A program that stopped reading is gone or has cancelled: the helper ends at once.
void writeAll(const QByteArray &bytes)
{
    if (qb::fdio::writeAll(STDOUT_FILENO, bytes.constData(), size_t(bytes.size())) != 0)
        std::_Exit(3);
}

std::optional<QByteArray> readRequestFrame()
{
    char header[kHeaderBytes];
    if (qb::fdio::readAll(STDIN_FILENO, header, kHeaderBytes) != 0 || header[0] != char(FrameType::request))
        return std::nullopt;
    const qsizetype length = qFromBigEndian<quint32>(header + 1);
    if (length > kMaxPayload)
        return std::nullopt;
    QByteArray payload(length, Qt::Uninitialized);
    if (qb::fdio::readAll(STDIN_FILENO, payload.data(), size_t(length)) != 0)
        return std::nullopt;
    return payload;
}

} // namespace

int main(int argc, char **argv)
{
    // Never outlive the program that asked.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() == 1)
        return 2;
    std::signal(SIGPIPE, SIG_IGN);
    const auto payload = readRequestFrame();
    const auto decoded = payload ? decodeRequest(*payload) : std::nullopt;
    if (!decoded)
        return 2;
    QCoreApplication app(argc, argv);
    // The program closes the helper's input to cancel; the helper then ends without a word.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &input, [] {
        char discard[256];
        const ssize_t got = ::read(STDIN_FILENO, discard, sizeof discard);
        if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN))
            std::_Exit(0);
    });
    QNetworkAccessManager manager;
    manager.setCache(nullptr);
    NetworkCall call(manager, decoded->first, decoded->second,
                     [](FrameType type, const QByteArray &bytes) { writeAll(encodeFrame(type, bytes)); });
    // Everything was written as it went: nothing is left to tear down.
    QObject::connect(&call, &NetworkCall::finished, &app, [] { std::_Exit(0); }, Qt::QueuedConnection);
    call.start();
    return app.exec();
}
