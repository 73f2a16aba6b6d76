#include "SelectionDetail.h"

#include "ByteCountText.h"

#include "CurrentLanguage.h"
#include "IndexPaths.h"
#include "Localized.h"

#include <QDateTime>
#include <QFile>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QXmlStreamReader>
#include <sys/stat.h>

namespace qb {
namespace {

bool vietnamese()
{
    return currentLanguage() == AppLanguage::vi;
}

// The description shared-mime-info gives the type in `language`; Qt only reads it in the
// process's default locale, which need not be the interface language.
QString mimeComment(const QMimeType &type, const QString &language)
{
    const QString file = QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                                QStringLiteral("mime/") + type.name() + QStringLiteral(".xml"));
    QFile xml(file);
    if (file.isEmpty() || !xml.open(QIODevice::ReadOnly))
        return type.comment();
    QXmlStreamReader reader(&xml);
    QString plain;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement || reader.name() != QLatin1String("comment"))
            continue;
        const QString lang = reader.attributes().value(QStringLiteral("xml:lang")).toString();
        const QString text = reader.readElementText();
        if (lang == language)
            return text;
        if (lang.isEmpty())
            plain = text;
    }
    return plain.isEmpty() ? type.comment() : plain;
}

} // namespace

QString selectionDetail(const QString &path, const QString &name)
{
    struct stat info { };
    if (::stat(pathToBytes(path).constData(), &info) != 0)
        return {};
    QStringList parts;
    const bool folder = S_ISDIR(info.st_mode);
    const QMimeDatabase mime;
    const QMimeType type = folder ? mime.mimeTypeForName(QStringLiteral("inode/directory"))
                                  : mime.mimeTypeForFile(readableName(name), QMimeDatabase::MatchExtension);
    const QString kind = type.isValid() ? mimeComment(type, vietnamese() ? QStringLiteral("vi") : QStringLiteral("en"))
                                        : QString();
    if (!kind.isEmpty())
        parts << kind;
    if (!folder)
        parts << byteCountText(info.st_size);
    const QDateTime modified = QDateTime::fromSecsSinceEpoch(info.st_mtim.tv_sec);
    parts << localized(QStringLiteral("Sửa ")) + formatDate(modified);
    return parts.join(QStringLiteral(" \u00B7 "));
}

} // namespace qb
