#pragma once

#include <cstdint>

// What the page-drawing helper (`quillbrook-pdf-render`) and the program that starts it agree
// on. Qt Pdf's drawing can be neither stopped nor asked how far it got, so pages are drawn in
// a process of its own, one per open document, that the program can end at once.
//
//   quillbrook-pdf-render CONTENT_LIMIT IDLE_MS PATH [IDENTITY]
//       opens PATH and answers with a Reply: `ready` with the page count in `width`, or
//       `unreadable`, also when IDENTITY is given and the file opened is another
//       (PdfDocument::fileIdentity()). It then reads Requests from standard input and answers each on standard
//       output; a drawn page is followed by width × height × 4 bytes of 32-bit RGB pixels
//       (0xffRRGGBB in the machine's byte order), rows packed. Pages whose drawing instructions
//       unpack beyond CONTENT_LIMIT bytes are refused as `tooComplex` (see
//       PdfDocument::contentWithin). It ends when its input closes or after IDLE_MS without a
//       request. A file its parent holds open comes as descriptor 3, PATH /proc/self/fd/3.
namespace qb::pdfrender {

inline constexpr char kHelperFile[] = "quillbrook-pdf-render";

struct Request {
    std::int32_t page = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

enum Status : std::int32_t {
    ready = 0,
    drawn = 1,
    tooComplex = 2, // over the drawing limit: not drawn at all
    failed = 3, // no such page, or the renderer drew nothing
    unreadable = 4, // the file is no PDF the engine can open
};

struct Reply {
    std::int32_t status = failed;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// Larger pages are not asked for; the helper refuses them too.
inline constexpr std::int64_t kMaxPixels = 64'000'000;

} // namespace qb::pdfrender
