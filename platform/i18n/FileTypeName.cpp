/*
 * Names a file type in the interface language from the shared-mime-info XML file of that type.
 * fileTypeName first takes the description written in the wanted language, read through a cache
 * that all threads share. If Vietnamese is missing, the name is composed from the English
 * description's last word, or from the media part of the type name. If English is missing, Qt's
 * own description is used, then the bare type name.
 */
#include "FileTypeName.h"

#include "CurrentLanguage.h"
#include "Localized.h"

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

// Collects the untagged and the "vi" comment elements. Both stay empty when the file is not found
// or cannot be opened, and callers treat empty as "no description".
TypeComments readComments(const QString &typeName)
{
    // A type name holds a slash, so "text/markdown" becomes the path mime/text/markdown.xml under
    // the first data directory that has it.
    const QString file
        = QStandardPaths::locate(QStandardPaths::GenericDataLocation, QStringLiteral("mime/%1.xml").arg(typeName));
    QFile xml(file);
    TypeComments comments;
    if (file.isEmpty() || !xml.open(QIODevice::ReadOnly))
        return comments;
    QXmlStreamReader reader(&xml);
    // Malformed XML also makes atEnd() true, so the loop stops there and keeps the comments read
    // so far.
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement || reader.name() != QLatin1String("comment"))
            continue;
        // The attributes have to be taken first: readElementText() moves the reader on to the
        // closing tag.
        const QString lang = reader.attributes().value(QStringLiteral("xml:lang")).toString();
        const QString text = reader.readElementText();
        if (lang.isEmpty())
            comments.plain = text;
        else if (lang == QLatin1String("vi"))
            comments.vietnamese = text;
    }
    return comments;
}

// Returns a copy, since a reference into the hash could be invalidated by another thread's insert.
// Empty results are cached too, so a type without a file is not looked up again.
TypeComments commentsOf(const QString &typeName)
{
    static QMutex lock;
    static QHash<QString, TypeComments> known;
    {
        QMutexLocker locked(&lock);
        if (const auto found = known.constFind(typeName); found != known.cend())
            return *found;
    }
    // The file is read with the lock released, so a slow disk does not hold up other types. Two
    // threads meeting a new type together may both read it; the later insert just replaces the
    // entry.
    const TypeComments read = readComments(typeName);
    QMutexLocker locked(&lock);
    known.insert(typeName, read);
    return read;
}

// How a description shared-mime-info gives in English only is said in Vietnamese: by the word it
// ends with ("Markdown document" is a "Tài liệu Markdown"), else by the kind of media.
QString vietnameseName(const QString &plain, const QString &typeName)
{
    using Name = QString (*)(const QString &subject);
    // Each ending starts with a space so that it matches whole words only: "Profile" does not end
    // in " file". No ending is the tail of another, so their order does not matter.
    static const std::pair<QLatin1String, Name> endings[] = {
        {QLatin1String(" source code"),
         [](const QString &s) { return localizedFormat(QStringLiteral("Mã nguồn %@"), {s}); }},
        {QLatin1String(" document"),
         [](const QString &s) { return localizedFormat(QStringLiteral("Tài liệu %@"), {s}); }},
        {QLatin1String(" image"), [](const QString &s) { return localizedFormat(QStringLiteral("Ảnh %@"), {s}); }},
        {QLatin1String(" video"), [](const QString &s) { return localizedFormat(QStringLiteral("Video %@"), {s}); }},
        {QLatin1String(" audio"), [](const QString &s) { return localizedFormat(QStringLiteral("Âm thanh %@"), {s}); }},
        {QLatin1String(" archive"),
         [](const QString &s) { return localizedFormat(QStringLiteral("Kho nén %@"), {s}); }},
        {QLatin1String(" script"),
         [](const QString &s) { return localizedFormat(QStringLiteral("Văn lệnh %@"), {s}); }},
        {QLatin1String(" font"), [](const QString &s) { return localizedFormat(QStringLiteral("Phông chữ %@"), {s}); }},
        {QLatin1String(" spreadsheet"),
         [](const QString &s) { return localizedFormat(QStringLiteral("Bảng tính %@"), {s}); }},
        {QLatin1String(" presentation"),
         [](const QString &s) { return localizedFormat(QStringLiteral("Trình chiếu %@"), {s}); }},
        {QLatin1String(" playlist"),
         [](const QString &s) { return localizedFormat(QStringLiteral("Danh sách phát %@"), {s}); }},
        {QLatin1String(" template"), [](const QString &s) { return localizedFormat(QStringLiteral("Mẫu %@"), {s}); }},
        {QLatin1String(" file"), [](const QString &s) { return localizedFormat(QStringLiteral("File %@"), {s}); }},
    };
    for (const auto &[english, name] : endings) {
        // The description must be longer than the ending so that a subject remains: "Markdown
        // document" less the 9 characters of " document" leaves "Markdown".
        if (plain.size() > english.size() && plain.endsWith(english, Qt::CaseInsensitive))
            return name(plain.chopped(english.size()));
    }
    // Reached with an unknown ending or an empty description. The part before the slash decides,
    // and kinds not listed, such as "application", get the general word for a document.
    const QString media = typeName.section(QLatin1Char('/'), 0, 0);
    if (media == QLatin1String("text"))
        return localized(QStringLiteral("Văn bản"));
    if (media == QLatin1String("image"))
        return localized(QStringLiteral("Ảnh"));
    if (media == QLatin1String("audio"))
        return localized(QStringLiteral("Âm thanh"));
    if (media == QLatin1String("video"))
        return localized(QStringLiteral("Video"));
    if (media == QLatin1String("font"))
        return localized(QStringLiteral("Phông chữ"));
    return localized(QStringLiteral("Tài liệu"));
}

} // namespace

QString fileTypeName(const QMimeType &type)
{
    if (!type.isValid())
        return {};
    const TypeComments comments = commentsOf(type.name());
    const bool vietnamese = currentLanguage() == AppLanguage::vi;
    const QString &text = vietnamese ? comments.vietnamese : comments.plain;
    if (!text.isEmpty())
        return text;
    // Only the missing language gets here, so in Vietnamese the English text may still be present
    // as raw material for the composed name.
    const QString plain = comments.plain.isEmpty() ? type.comment() : comments.plain;
    if (vietnamese)
        return vietnameseName(plain, type.name());
    return plain.isEmpty() ? type.name() : plain;
}

} // namespace qb
