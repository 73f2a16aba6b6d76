#pragma once

// What the HEIC helper (`quillbrook-heif`) and the program that starts it agree on. The helper
// links libheif and nothing of Qt; the program links no libheif and makes every text people read
// from the helper's exit status.
//
//   quillbrook-heif --encode WIDTH HEIGHT STRIDE ALPHA QUALITY
//       reads HEIGHT rows of STRIDE bytes from standard input, each starting with WIDTH pixels of
//       8-bit RGB (ALPHA 0) or RGBA (ALPHA 1), and writes the HEIC file to standard output;
//       QUALITY is the lossy quality, 0 to 100.
//   quillbrook-heif --decode MAXBYTES PATH
//       writes "WIDTH HEIGHT CHANNELS\n" and then the primary image, turned as it is shown, as
//       tightly packed rows of 8-bit RGB (CHANNELS 3) or RGBA (CHANNELS 4) to standard output;
//       a picture whose pixels would take more than MAXBYTES is refused before it is decoded.
namespace qb::heif {

inline constexpr const char *kEncodeOption = "--encode";
inline constexpr const char *kDecodeOption = "--decode";

enum Exit : int {
    exitOk = 0,
    exitUsage = 2,
    exitNoEncoder = 3, // libheif has no HEVC encoder here
    exitTooLarge = 4, // the picture needs more memory than the helper may have
    exitUnreadable = 5, // the input is no HEIC picture libheif can decode
    exitFailed = 6, // libheif refused the picture for another reason
    exitOutputFailed = 7, // standard output could not be written
};

} // namespace qb::heif
