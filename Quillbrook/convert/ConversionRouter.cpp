#include "FileConverter.h"

#include "DataConversions.h"
#include "DocumentConversions.h"
#include "EngineSet.h"
#include "ImageConversions.h"
#include "Loc.h"

namespace qb {
namespace {

using Kind = ConvertAction::Kind;

ConvertError notAvailable()
{
    return ConvertError{localized(QStringLiteral("Không chuyển đổi được"))};
}

// The office-suite conversions: the suite must be installed.
ConvertResult<QList<Produced>> routeLibreOffice(const ConvertOptions &options)
{
    if (options.engines.soffice.isEmpty())
        return ConvertError{localized(QStringLiteral("Cần cài LibreOffice để dùng định dạng này"))};
    return notAvailable();
}

ConvertResult<QList<Produced>> one(const ConvertResult<Produced> &result)
{
    if (!result)
        return result.error();
    return QList<Produced>{result.value()};
}

ConvertResult<Produced> zipAllUnavailable(const QStringList &, const QString &, const ConvertOptions &)
{
    return notAvailable();
}

} // namespace

ConvertResult<QList<Produced>> routeConversion(const QString &source, const QString &jobFolder,
                                               const ConvertPreset &preset, const ConvertOptions &options)
{
    const ConvertAction &action = preset.action;
    switch (action.kind) {
    case Kind::image: return one(convertImage(source, jobFolder, action, options));
    case Kind::imageToPDF: return one(convertImageToPDF(source, jobFolder));
    case Kind::data: return one(convertData(source, jobFolder, action.data));
    case Kind::docToPDF: return one(convertDocumentToPDF(source, jobFolder, options));
    case Kind::libreOffice: return routeLibreOffice(options);
    case Kind::zipOne:
    case Kind::compressRing: return QList<Produced>();
    default: return notAvailable();
    }
}

const ConversionRoutes &standardRoutes()
{
    static const ConversionRoutes routes{routeConversion, zipAllUnavailable};
    return routes;
}

} // namespace qb
