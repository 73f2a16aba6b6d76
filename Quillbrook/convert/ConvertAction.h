#pragma once

#include <QString>
#include <optional>

namespace qb {

enum class AudioTarget { m4a, wav, aiff, caf, flac, alac, mp3, ogg, opus };
enum class VideoTarget { mp4, mp4_720, mov, audioM4A, webm, mkv, gif, mp3 };
enum class DataConv { jsonToPlist, plistToJSON, jsonToCSV, csvToJSON, csvToTSV, tsvToCSV, jsonPretty, jsonMinify };

// The outside tool a conversion needs.
enum class ConvertEngine { ffmpeg, libreOffice };
QString rawValue(ConvertEngine engine);
std::optional<ConvertEngine> convertEngineFromRawValue(const QString &raw);

// Shift held during the drag keeps the originals; Option replaces them.
enum class DonutMode { keepOriginal, replaceOriginal };

// What one preset's conversion does. `kind` says which of the payload fields mean something.
struct ConvertAction {
    enum class Kind {
        image, // type, ext, quality, scale, gray
        pdfToImage, // type, ext
        textutil, // format (the system text converter there; LibreOffice here)
        libreOffice, // format
        audio, // audio
        video, // video
        data, // data
        imageToPDF,
        pdfToText,
        docToPDF,
        codeToTxt,
        restoreCode,
        zipEach,
        zipOne,
        extract,
        tarGz,
        compressRing,
    };

    Kind kind = Kind::compressRing;
    QString type; // image type identifier ("public.png"); empty: derived from the source
    QString ext; // output extension; empty: derived with the type
    std::optional<double> quality; // lossy quality 0…1; none: the run's JPEG quality
    double scale = 1.0;
    bool gray = false;
    QString format;
    AudioTarget audio = AudioTarget::m4a;
    VideoTarget video = VideoTarget::mp4;
    DataConv data = DataConv::jsonPretty;

    static ConvertAction image(const QString &type, const QString &ext, std::optional<double> quality = {},
                               double scale = 1.0, bool gray = false);
    static ConvertAction pdfToImage(const QString &type, const QString &ext);
    static ConvertAction textutil(const QString &format);
    static ConvertAction libreOffice(const QString &format);
    static ConvertAction audioTo(AudioTarget target);
    static ConvertAction videoTo(VideoTarget target);
    static ConvertAction dataConv(DataConv conversion);
    static ConvertAction simple(Kind kind);

    // The extension the output will have, when the action fixes one.
    std::optional<QString> targetExtension() const;

    bool operator==(const ConvertAction &) const = default;
};

} // namespace qb
