/*
 * Sends a preset's action to the conversion function that performs it and gives the results one
 * shape: a list of Produced or an error. routeConversion works on a single source, while
 * zipAllIntoOne takes the whole list; standardRoutes offers the two together as a table. Errors
 * from a route pass through unchanged.
 */
#include "FileConverter.h"

#include "ArchiveRoutes.h"
#include "DataConversions.h"
#include "DocumentConversions.h"
#include "DocumentRoutes.h"
#include "EngineSet.h"
#include "ImageConversions.h"
#include "LibreOfficeRoute.h"
#include "Loc.h"
#include "MediaRoutes.h"
#include "PdfPageImages.h"
#include "RouteSupport.h"

#include <QFileInfo>

namespace qb {
namespace {

using Kind = ConvertAction::Kind;

ConvertError notAvailable()
{
    return ConvertError{LocalizedText{QStringLiteral("Không chuyển đổi được")}};
}

// Wraps a single result in a one-element list. Routes that already return a list, such as
// renderPDFPagesToImages, are returned without it.
ConvertResult<QList<Produced>> one(const ConvertResult<Produced> &result)
{
    if (!result)
        return result.error();
    return QList<Produced>{result.value()};
}

} // namespace

ConvertResult<QList<Produced>> routeConversion(const QString &source, const QString &jobFolder,
                                               const ConvertPreset &preset, const ConvertOptions &options)
{
    const ConvertAction &action = preset.action;
    switch (action.kind) {
    case Kind::image: return one(convertImage(source, jobFolder, action, options));
    case Kind::imageToPDF: return one(convertImageToPDF(source, jobFolder, options));
    case Kind::pdfToImage: return renderPDFPagesToImages(source, jobFolder, action.type, action.ext, options);
    case Kind::data: return one(convertData(source, jobFolder, action.data));
    case Kind::pdfToText: return one(extractPDFText(source, jobFolder));
    case Kind::textutil: return one(convertTextDocument(source, jobFolder, action.format, options));
    case Kind::docToPDF: return one(convertDocumentToPDF(source, jobFolder, options));
    // The suffix is appended, not swapped: "main.cpp" becomes "main.cpp.txt", so the old extension
    // survives in the name.
    case Kind::codeToTxt: return one(copyAs(source, jobFolder, QFileInfo(source).fileName() + QStringLiteral(".txt")));
    case Kind::restoreCode: return one(copyAs(source, jobFolder, fileBaseName(source)));
    case Kind::libreOffice: return convertThroughLibreOffice(source, jobFolder, action.format, options);
    case Kind::audio: return one(convertAudio(source, jobFolder, action.audio, options));
    case Kind::video: return one(convertVideo(source, jobFolder, action.video, options));
    case Kind::zipEach: return one(compressEach(source, jobFolder, options, ArchiveFormat::zip));
    case Kind::tarGz: return one(compressEach(source, jobFolder, options, ArchiveFormat::tarGz));
    case Kind::extract: return one(extractArchive(source, jobFolder, options));
    // These kinds succeed with an empty list, so callers must not take success to mean at least
    // one file. Packing everything together needs all the sources, and this function sees just
    // one.
    case Kind::zipOne:
    case Kind::compressRing: return QList<Produced>();
    // Because of this default, a newly added Kind without a case still compiles and fails here at
    // run time.
    default: return notAvailable();
    }
}

const ConversionRoutes &standardRoutes()
{
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const ConversionRoutes routes{routeConversion, zipAllIntoOne};
    return routes;
}

} // namespace qb
