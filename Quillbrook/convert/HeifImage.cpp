/*
 * Reads and writes HEIC inside this process through libheif's C interface. Reading goes from
 * context to primary image handle to decoded plane and copies the rows into a QImage; writing goes
 * the other way, filling a libheif image that is encoded into the context and saved from there.
 * Raw pointers libheif hands out go into a unique_ptr once the call has succeeded, so early
 * returns release what was acquired. Failure shows as a null image or false, with no reason given.
 */
#include "HeifImage.h"

#include "FileCategory.h"

#include <QFile>
#include <cstring>
#include <libheif/heif.h>
#include <memory>

namespace qb {
namespace {

// unique_ptr calls its deleter for non-null pointers, so a failed allocation needs no release.
struct ContextFree {
    void operator()(heif_context *c) const { heif_context_free(c); }
};
struct HandleFree {
    void operator()(heif_image_handle *h) const { heif_image_handle_release(h); }
};
struct ImageFree {
    void operator()(heif_image *i) const { heif_image_release(i); }
};
struct EncoderFree {
    void operator()(heif_encoder *e) const { heif_encoder_release(e); }
};

} // namespace

bool isHeifFile(const QString &path)
{
    const QString ext = pathExtension(path);
    return ext == QLatin1String("heic") || ext == QLatin1String("heif");
}

namespace {

// Alpha is the fourth byte of each pixel, so rgba must be in a four-byte format such as
// Format_RGBA8888.
bool isOpaque(const QImage &rgba)
{
    for (int y = 0; y < rgba.height(); ++y) {
        const uchar *line = rgba.constScanLine(y);
        for (int x = 0; x < rgba.width(); ++x) {
            if (line[x * 4 + 3] != 0xFF)
                return false;
        }
    }
    return true;
}

} // namespace

QImage readHeif(const QString &path)
{
    std::unique_ptr<heif_context, ContextFree> context(heif_context_alloc());
    if (heif_context_read_from_file(context.get(), QFile::encodeName(path).constData(), nullptr).code != heif_error_Ok)
        return {};
    heif_image_handle *rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok)
        return {};
    std::unique_ptr<heif_image_handle, HandleFree> handle(rawHandle);
    heif_image *rawImage = nullptr;
    // Asking for interleaved RGBA gives one plane with a known layout, whatever colour form the
    // file stores.
    if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr).code
        != heif_error_Ok)
        return {};
    std::unique_ptr<heif_image, ImageFree> image(rawImage);
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    int stride = 0;
    const uint8_t *pixels = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    if (!pixels || width <= 0 || height <= 0)
        return {};
    QImage result(width, height, QImage::Format_RGBA8888);
    // libheif may pad its rows, so each line starts at y * stride rather than y * width * 4.
    for (int y = 0; y < height; ++y)
        std::memcpy(result.scanLine(y), pixels + qsizetype(y) * stride, size_t(width) * 4);
    // Decoding always gives four channels; a picture without transparency keeps three.
    if (!heif_image_handle_has_alpha_channel(handle.get()) || isOpaque(result))
        return result.convertToFormat(QImage::Format_RGB888);
    return result;
}

bool writeHeif(const QImage &source, const QString &path, double quality)
{
    const QImage rgba = source.convertToFormat(QImage::Format_RGBA8888);
    std::unique_ptr<heif_context, ContextFree> context(heif_context_alloc());
    heif_encoder *rawEncoder = nullptr;
    // Fails when this libheif has no HEVC encoder.
    if (heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &rawEncoder).code != heif_error_Ok)
        return false;
    std::unique_ptr<heif_encoder, EncoderFree> encoder(rawEncoder);
    heif_encoder_set_lossy_quality(encoder.get(), qBound(0, qRound(quality * 100), 100));

    // Asked of source, since rgba has an alpha channel in any case after the conversion.
    const bool alpha = source.hasAlphaChannel();
    heif_image *rawImage = nullptr;
    if (heif_image_create(rgba.width(), rgba.height(), heif_colorspace_RGB,
                          alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, &rawImage)
            .code
        != heif_error_Ok)
        return false;
    std::unique_ptr<heif_image, ImageFree> image(rawImage);
    if (heif_image_add_plane(image.get(), heif_channel_interleaved, rgba.width(), rgba.height(), 8).code
        != heif_error_Ok)
        return false;
    int stride = 0;
    uint8_t *plane = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
    for (int y = 0; y < rgba.height(); ++y) {
        const uchar *line = rgba.constScanLine(y);
        uint8_t *out = plane + qsizetype(y) * stride;
        for (int x = 0; x < rgba.width(); ++x) {
            // Without alpha the fourth byte is dropped: pixel 10 is read at byte 40 and written at
            // byte 30.
            const int channels = alpha ? 4 : 3;
            std::memcpy(out + x * channels, line + x * 4, size_t(channels));
        }
    }
    // Encoding adds the picture to the context; the file is written from there, so this must come
    // first.
    if (heif_context_encode_image(context.get(), image.get(), encoder.get(), nullptr, nullptr).code != heif_error_Ok)
        return false;
    return heif_context_write_to_file(context.get(), QFile::encodeName(path).constData()).code == heif_error_Ok;
}

} // namespace qb
