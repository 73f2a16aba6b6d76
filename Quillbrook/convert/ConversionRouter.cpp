#include "FileConverter.h"

#include "EngineSet.h"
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

ConvertResult<Produced> zipAllUnavailable(const QStringList &, const QString &, const ConvertOptions &)
{
    return notAvailable();
}

} // namespace

ConvertResult<QList<Produced>> routeConversion(const QString &source, const QString &jobFolder,
                                               const ConvertPreset &preset, const ConvertOptions &options)
{
    Q_UNUSED(source);
    Q_UNUSED(jobFolder);
    switch (preset.action.kind) {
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
