#include "PdfEngine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <dlfcn.h>
#include <mutex>

namespace qb {
namespace {

struct LoadedEngine {
    PdfEngine *engine = nullptr;
    QString problem;
};

// Beside the executable's folder or one of its parents: the preview extension's executable sits
// deeper in the same tree than the program's. Read from the kernel, so no application object is
// needed.
QString enginePath()
{
    const QString relative = QString::fromLatin1(kPdfEngineFolder) + QLatin1Char('/') + QString::fromLatin1(kPdfEngineFile);
    QDir folder = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).dir();
    const QString nearest = QDir::cleanPath(folder.absoluteFilePath(relative));
    for (int up = 0; up < 3; ++up) {
        const QString candidate = QDir::cleanPath(folder.absoluteFilePath(relative));
        if (QFileInfo::exists(candidate))
            return candidate;
        if (!folder.cdUp())
            break;
    }
    return nearest;
}

LoadedEngine load()
{
    const QString path = enginePath();
    // Kept for the life of the process: its objects may be let go of at exit.
    void *library = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!library)
        return {nullptr, QStringLiteral("the PDF engine %1 could not be loaded: %2").arg(path, QString::fromLocal8Bit(dlerror()))};
    const auto entry = reinterpret_cast<PdfEngineEntry>(dlsym(library, kPdfEngineEntry));
    if (!entry)
        return {nullptr, QStringLiteral("%1 is not this program's PDF engine").arg(path)};
    return {entry(), {}};
}

const LoadedEngine &loaded()
{
    static const LoadedEngine engine = [] {
        LoadedEngine result = load();
        if (!result.engine)
            std::fprintf(stderr, "Quillbrook: %s; PDF files cannot be read or written.\n", qPrintable(result.problem));
        return result;
    }();
    return engine;
}

} // namespace

PdfEngine *pdfEngine()
{
    return loaded().engine;
}

QString pdfEngineProblem()
{
    return loaded().problem;
}

QString pdfEngineFolder()
{
    return QFileInfo(enginePath()).absolutePath();
}

} // namespace qb
