#include "HeifCodec.h"

#include "FdIo.h"

#include <cerrno>
#include <cstring>
#include <libheif/heif.h>
#include <new>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

// Nothing libheif hands out is released: the process ends as soon as the job is done, and
// tearing x265 down after one of its allocations failed can hang.
namespace qb::heif {
namespace {

constexpr uint64_t kMiB = uint64_t(1) << 20;
// What x265 takes beyond the libraries and its threads' stacks: about 20 bytes a pixel, more
// with small pictures; near that amount it fails in ways it does not report.
constexpr uint64_t kEncodeBytesPerPixel = 32;
constexpr uint64_t kEncodeFixed = 128 * kMiB;
// Decoding keeps the coded planes and the interleaved copy.
constexpr uint64_t kDecodeBytesPerPixel = 8;
constexpr uint64_t kThreadStack = 8 * kMiB;

bool writeAll(int fd, const void *data, size_t size)
{
    return fdio::writeAll(fd, data, size) == 0;
}

bool readAll(int fd, void *data, size_t size)
{
    return fdio::readAll(fd, data, size) == 0;
}

// Whether this much address space is still to be had under the limit the parent set. x265
// waits for ever on a worker thread that could not start, so a picture that cannot fit is
// refused before the codec starts rather than found out halfway.
bool addressSpaceLeft(uint64_t bytes)
{
    void *reserved = mmap(nullptr, size_t(bytes), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (reserved == MAP_FAILED)
        return false;
    munmap(reserved, size_t(bytes));
    return true;
}

uint64_t workerStacks()
{
    const long processors = sysconf(_SC_NPROCESSORS_ONLN);
    return uint64_t(processors > 0 ? processors : 1) * kThreadStack;
}

Exit failureOf(const heif_error &error, Exit otherwise)
{
    return error.code == heif_error_Memory_allocation_error ? exitTooLarge : otherwise;
}

struct Output {
    int fd;
    bool ok = true;
};

heif_error writeChunk(heif_context *, const void *data, size_t size, void *userdata)
{
    auto *output = static_cast<Output *>(userdata);
    output->ok = output->ok && writeAll(output->fd, data, size);
    return output->ok ? heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"}
                      : heif_error{heif_error_Encoding_error, heif_suberror_Cannot_write_output_data, "write"};
}

// Fills the image's interleaved plane from the rows on `input`.
bool readRows(const EncodeRequest &request, int input, heif_image *image)
{
    int planeStride = 0;
    uint8_t *plane = heif_image_get_plane(image, heif_channel_interleaved, &planeStride);
    if (!plane)
        return false;
    const size_t rowBytes = size_t(request.width) * (request.alpha ? 4 : 3);
    std::vector<uint8_t> row(request.stride);
    for (int y = 0; y < request.height; ++y) {
        if (!readAll(input, row.data(), row.size()))
            return false;
        std::memcpy(plane + size_t(y) * size_t(planeStride), row.data(), rowBytes);
    }
    return true;
}

Exit encode(const EncodeRequest &request, int input, int output)
{
    const uint64_t pixels = uint64_t(request.width) * uint64_t(request.height);
    if (!addressSpaceLeft(kEncodeFixed + pixels * kEncodeBytesPerPixel + workerStacks()))
        return exitTooLarge;
    heif_context *context = heif_context_alloc();
    heif_encoder *encoder = nullptr;
    if (heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code != heif_error_Ok)
        return exitNoEncoder;
    heif_encoder_set_lossy_quality(encoder, request.quality);
    // x265's own default: as small and as good as libheif's "slow" on the pictures tried, in
    // about half the time.
    heif_encoder_set_parameter_string(encoder, "preset", "medium");

    heif_image *image = nullptr;
    const heif_chroma chroma = request.alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB;
    heif_error error = heif_image_create(request.width, request.height, heif_colorspace_RGB, chroma, &image);
    if (error.code != heif_error_Ok)
        return failureOf(error, exitFailed);
    error = heif_image_add_plane(image, heif_channel_interleaved, request.width, request.height, 8);
    if (error.code != heif_error_Ok)
        return failureOf(error, exitFailed);
    if (!readRows(request, input, image))
        return exitFailed;
    error = heif_context_encode_image(context, image, encoder, nullptr, nullptr);
    if (error.code != heif_error_Ok)
        return failureOf(error, exitFailed);
    heif_image_release(image); // the input pixels are no longer needed while the file is written
    Output out{output};
    heif_writer writer{1, writeChunk};
    error = heif_context_write(context, &writer, &out);
    if (!out.ok)
        return exitOutputFailed;
    return error.code == heif_error_Ok ? exitOk : failureOf(error, exitFailed);
}

Exit decode(const char *path, uint64_t maxBytes, int output)
{
    heif_context *context = heif_context_alloc();
    heif_error error = heif_context_read_from_file(context, path, nullptr);
    if (error.code != heif_error_Ok)
        return failureOf(error, exitUnreadable);
    heif_image_handle *handle = nullptr;
    error = heif_context_get_primary_image_handle(context, &handle);
    if (error.code != heif_error_Ok)
        return failureOf(error, exitUnreadable);
    const bool alpha = heif_image_handle_has_alpha_channel(handle) != 0;
    const uint64_t channels = alpha ? 4 : 3;
    // The shown size, after any turn; the coded picture has the same area.
    const uint64_t width = uint64_t(heif_image_handle_get_width(handle));
    const uint64_t height = uint64_t(heif_image_handle_get_height(handle));
    if (width == 0 || height == 0)
        return exitUnreadable;
    if (width * height * channels > maxBytes
        || !addressSpaceLeft(width * height * kDecodeBytesPerPixel + workerStacks()))
        return exitTooLarge;

    heif_decoding_options *options = heif_decoding_options_alloc();
    heif_image *image = nullptr;
    error = heif_decode_image(handle, &image, heif_colorspace_RGB,
                              alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options);
    if (error.code != heif_error_Ok)
        return failureOf(error, exitUnreadable);
    const int shownWidth = heif_image_get_width(image, heif_channel_interleaved);
    const int shownHeight = heif_image_get_height(image, heif_channel_interleaved);
    int stride = 0;
    const uint8_t *pixels = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
    if (!pixels || shownWidth <= 0 || shownHeight <= 0)
        return exitUnreadable;

    const std::string header
        = std::to_string(shownWidth) + ' ' + std::to_string(shownHeight) + ' ' + std::to_string(channels) + '\n';
    if (!writeAll(output, header.data(), header.size()))
        return exitOutputFailed;
    const size_t rowBytes = size_t(shownWidth) * channels;
    for (int y = 0; y < shownHeight; ++y) {
        if (!writeAll(output, pixels + size_t(y) * size_t(stride), rowBytes))
            return exitOutputFailed;
    }
    return exitOk;
}

} // namespace

Exit encodeHeif(const EncodeRequest &request, int input, int output)
{
    try {
        return encode(request, input, output);
    } catch (const std::bad_alloc &) {
        return exitTooLarge;
    }
}

Exit decodeHeif(const char *path, uint64_t maxBytes, int output)
{
    try {
        return decode(path, maxBytes, output);
    } catch (const std::bad_alloc &) {
        return exitTooLarge;
    }
}

} // namespace qb::heif
