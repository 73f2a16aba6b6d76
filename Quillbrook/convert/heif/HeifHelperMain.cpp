#include "HeifCodec.h"

#include <charconv>
#include <cstring>
#include <libheif/heif.h>
#include <unistd.h>

// The HEIC helper: encodes or decodes one picture within the memory and time its parent allows
// (see HeifProtocol.h). libheif cannot report progress or be stopped while it encodes, so it runs
// here, where the parent can end it at once; it links no Qt so it starts like a small tool.
namespace {

template<typename Number> bool parse(const char *text, Number &value)
{
    const char *end = text + std::strlen(text);
    const auto parsed = std::from_chars(text, end, value);
    return parsed.ec == std::errc() && parsed.ptr == end;
}

qb::heif::Exit encode(char *argv[])
{
    qb::heif::EncodeRequest request;
    int alpha = -1;
    if (!parse(argv[2], request.width) || !parse(argv[3], request.height) || !parse(argv[4], request.stride)
        || !parse(argv[5], alpha) || !parse(argv[6], request.quality))
        return qb::heif::exitUsage;
    request.alpha = alpha == 1;
    const size_t rowBytes = size_t(request.width) * (request.alpha ? 4 : 3);
    if (request.width <= 0 || request.height <= 0 || (alpha != 0 && alpha != 1) || request.stride < rowBytes
        || request.quality < 0 || request.quality > 100)
        return qb::heif::exitUsage;
    return qb::heif::encodeHeif(request, STDIN_FILENO, STDOUT_FILENO);
}

qb::heif::Exit decode(char *argv[])
{
    uint64_t maxBytes = 0;
    if (!parse(argv[2], maxBytes))
        return qb::heif::exitUsage;
    return qb::heif::decodeHeif(argv[3], maxBytes, STDOUT_FILENO);
}

} // namespace

int main(int argc, char *argv[])
{
    const bool encoding = argc == 7 && std::strcmp(argv[1], qb::heif::kEncodeOption) == 0;
    const bool decoding = argc == 4 && std::strcmp(argv[1], qb::heif::kDecodeOption) == 0;
    if (!encoding && !decoding)
        return qb::heif::exitUsage;
    heif_init(nullptr);
    const qb::heif::Exit status = encoding ? encode(argv) : decode(argv);
    // Without tearing libheif down (see HeifCodec.cpp): the output is written and unbuffered.
    _exit(status);
}
