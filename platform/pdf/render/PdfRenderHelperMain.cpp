#include "FdIo.h"
#include "PdfDocument.h"
#include "PdfRenderProtocol.h"

#include <QFile>
#include <QImage>
#include <QString>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <poll.h>
#include <unistd.h>

// The page-drawing helper (see PdfRenderProtocol.h): opens one PDF and draws the pages its parent
// asks for, one at a time, until its input closes or it has been idle a while. Its parent bounds
// its memory, ends it when a page takes too long or is no longer wanted, and starts another.
namespace {

using namespace qb::pdfrender;

template<typename Number> bool parse(const char *text, Number &value)
{
    const char *end = text + std::strlen(text);
    const auto parsed = std::from_chars(text, end, value);
    return parsed.ec == std::errc() && parsed.ptr == end;
}

bool writeAll(const void *data, size_t length)
{
    return qb::fdio::writeAll(STDOUT_FILENO, data, length) == 0;
}

// False at the end of input, on a broken request, or after `idleMs` without one.
bool readRequest(Request &request, int idleMs)
{
    pollfd input{STDIN_FILENO, POLLIN, 0};
    int ready = 0;
    while ((ready = poll(&input, 1, idleMs)) < 0 && errno == EINTR) { }
    if (ready <= 0)
        return false;
    // Once a request starts, the rest of it follows: no time limit from here.
    return qb::fdio::readAll(STDIN_FILENO, &request, sizeof request) == 0;
}

bool answer(const qb::PdfDocument &document, const Request &request)
{
    if (request.width <= 0 || request.height <= 0 || std::int64_t(request.width) * request.height > kMaxPixels) {
        const Reply reply{failed, 0, 0};
        return writeAll(&reply, sizeof reply);
    }
    const QImage page = document.renderPage(request.page, QSize(request.width, request.height));
    if (page.isNull() || page.size() != QSize(request.width, request.height) || page.format() != QImage::Format_RGB32) {
        // Told apart only now: the check already ran once inside renderPage, and pages that draw
        // need no second look.
        const bool refused = request.page >= 0 && request.page < document.pageCount()
            && !document.contentWithin(request.page, qb::PdfDocument::drawnContentLimit());
        const Reply reply{refused ? tooComplex : failed, 0, 0};
        return writeAll(&reply, sizeof reply);
    }
    const Reply reply{drawn, request.width, request.height};
    if (!writeAll(&reply, sizeof reply))
        return false;
    // 32-bit rows need no padding: the pixels are one block.
    return writeAll(page.constBits(), size_t(page.sizeInBytes()));
}

} // namespace

int main(int argc, char *argv[])
{
    qint64 contentLimit = 0;
    int idleMs = 0;
    if ((argc != 4 && argc != 5) || !parse(argv[1], contentLimit) || !parse(argv[2], idleMs) || contentLimit <= 0
        || idleMs <= 0)
        return 2;
    qb::PdfDocument::setDrawnContentLimit(contentLimit);
    const qb::PdfDocument document = qb::PdfDocument::open(QFile::decodeName(argv[3]));
    const bool another = argc == 5 && document.fileIdentity() != QString::fromLatin1(argv[4]);
    const Reply opened = document.isNull() || another ? Reply{unreadable, 0, 0} : Reply{ready, document.pageCount(), 0};
    if (!writeAll(&opened, sizeof opened) || opened.status != ready)
        return 0;
    Request request;
    while (readRequest(request, idleMs)) {
        if (!answer(document, request))
            break;
    }
    // Without tearing the document down: nothing is left to write, and a long one frees slowly.
    _exit(0);
}
