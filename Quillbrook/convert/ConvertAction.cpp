/*
 * Builds the tagged values that say what a preset converts to, and reads the output extension back
 * from them. Each factory starts from a default ConvertAction and sets the kind plus the fields
 * that kind uses, so actions built alike compare equal field by field. targetExtension() then
 * looks only at the fields belonging to the current kind.
 */
#include "ConvertAction.h"

#include "MediaArguments.h"

namespace qb {

// These spellings must match the ones convertEngineFromRawValue compares, or a name written out no
// longer reads back.
QString rawValue(ConvertEngine engine)
{
    return engine == ConvertEngine::ffmpeg ? QStringLiteral("ffmpeg") : QStringLiteral("libreOffice");
}

// The match is exact and case-sensitive: "FFmpeg" gives nothing.
std::optional<ConvertEngine> convertEngineFromRawValue(const QString &raw)
{
    if (raw == QLatin1String("ffmpeg"))
        return ConvertEngine::ffmpeg;
    if (raw == QLatin1String("libreOffice"))
        return ConvertEngine::libreOffice;
    return std::nullopt;
}

ConvertAction ConvertAction::image(const QString &type, const QString &ext, std::optional<double> quality, double scale,
                                   bool gray)
{
    ConvertAction action;
    action.kind = Kind::image;
    action.type = type;
    action.ext = ext;
    action.quality = quality;
    action.scale = scale;
    action.gray = gray;
    return action;
}

ConvertAction ConvertAction::pdfToImage(const QString &type, const QString &ext)
{
    ConvertAction action;
    action.kind = Kind::pdfToImage;
    action.type = type;
    action.ext = ext;
    return action;
}

ConvertAction ConvertAction::textutil(const QString &format)
{
    ConvertAction action;
    action.kind = Kind::textutil;
    action.format = format;
    return action;
}

ConvertAction ConvertAction::libreOffice(const QString &format)
{
    ConvertAction action;
    action.kind = Kind::libreOffice;
    action.format = format;
    return action;
}

ConvertAction ConvertAction::audioTo(AudioTarget target)
{
    ConvertAction action;
    action.kind = Kind::audio;
    action.audio = target;
    return action;
}

ConvertAction ConvertAction::videoTo(VideoTarget target)
{
    ConvertAction action;
    action.kind = Kind::video;
    action.video = target;
    return action;
}

ConvertAction ConvertAction::dataConv(DataConv conversion)
{
    ConvertAction action;
    action.kind = Kind::data;
    action.data = conversion;
    return action;
}

// Meant for kinds without payload fields. Kind::audio passed here would mean m4a, the field's
// default.
ConvertAction ConvertAction::simple(Kind kind)
{
    ConvertAction action;
    action.kind = kind;
    return action;
}

std::optional<QString> ConvertAction::targetExtension() const
{
    switch (kind) {
    // An empty ext means the type is derived from the source, so no extension can be promised yet.
    case Kind::image: return ext.isEmpty() ? std::nullopt : std::optional<QString>(ext);
    case Kind::pdfToImage: return ext;
    case Kind::textutil:
    case Kind::libreOffice: return format;
    case Kind::audio: return audioExtension(audio);
    case Kind::video: return videoExtension(video);
    case Kind::imageToPDF:
    case Kind::docToPDF: return QStringLiteral("pdf");
    case Kind::pdfToText:
    case Kind::codeToTxt: return QStringLiteral("txt");
    case Kind::zipEach:
    case Kind::zipOne: return QStringLiteral("zip");
    // A data conversion gets its extension in convertData, so it reports none here.
    case Kind::data:
    case Kind::restoreCode:
    case Kind::extract:
    case Kind::tarGz:
    case Kind::compressRing: return std::nullopt;
    }
    // Reached only when kind holds a value outside the enum, as the switch covers every
    // enumerator.
    return std::nullopt;
}

} // namespace qb
