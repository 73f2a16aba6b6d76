#include "FileTypeName.h"

#include "CurrentLanguage.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QStandardPaths>
#include <QXmlStreamReader>

namespace qb {
namespace {

// The descriptions of one type: the plain one (English) and the Vietnamese one.
struct TypeComments {
    QString plain;
    QString vietnamese;
};

TypeComments readComments(const QString &typeName)
{
    const QString file
        = QStandardPaths::locate(QStandardPaths::GenericDataLocation, QStringLiteral("mime/%1.xml").arg(typeName));
    QFile xml(file);
    TypeComments comments;
    if (file.isEmpty() || !xml.open(QIODevice::ReadOnly))
        return comments;
    QXmlStreamReader reader(&xml);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement || reader.name() != QLatin1String("comment"))
            continue;
        const QString lang = reader.attributes().value(QStringLiteral("xml:lang")).toString();
        const QString text = reader.readElementText();
        if (lang.isEmpty())
            comments.plain = text;
        else if (lang == QLatin1String("vi"))
            comments.vietnamese = text;
    }
    return comments;
}

TypeComments commentsOf(const QString &typeName)
{
    static QMutex lock;
    static QHash<QString, TypeComments> known;
    {
        QMutexLocker locked(&lock);
        if (const auto found = known.constFind(typeName); found != known.cend())
            return *found;
    }
    const TypeComments read = readComments(typeName);
    QMutexLocker locked(&lock);
    known.insert(typeName, read);
    return read;
}

} // namespace

QString fileTypeName(const QMimeType &type)
{
    if (!type.isValid())
        return {};
    const TypeComments comments = commentsOf(type.name());
    const QString &text = currentLanguage() == AppLanguage::vi ? comments.vietnamese : comments.plain;
    if (!text.isEmpty())
        return text;
    if (!comments.plain.isEmpty())
        return comments.plain;
    return type.comment().isEmpty() ? type.name() : type.comment();
}

} // namespace qb
