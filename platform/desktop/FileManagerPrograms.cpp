/*
 * Answers questions about file managers from one fixed table: which entry a window class belongs
 * to, whether it is readable, and which names to list. The lookups and the name list follow a
 * change to the table by themselves, while the support text is a fixed sentence and has to be
 * edited with it.
 */
#include "FileManagerPrograms.h"

#include "Localized.h"

#include <QStringList>

namespace qb {

const QList<FileManagerProgram> &knownFileManagers()
{
    // Thunar, Nemo, Caja (GTK 3) and Nautilus (GTK 4) have a back end each, reading their
    // views through AT-SPI. The others are known only so that the features can name the one
    // they found and cannot read.
    static const QList<FileManagerProgram> programs{
        {QStringLiteral("Thunar"), QStringLiteral("Thunar"), true},
        {QStringLiteral("Nemo"), QStringLiteral("Nemo"), true},
        {QStringLiteral("Caja"), QStringLiteral("Caja"), true},
        {QStringLiteral("org.gnome.Nautilus"), QStringLiteral("Nautilus"), true},
        {QStringLiteral("dolphin"), QStringLiteral("Dolphin"), false},
        {QStringLiteral("Pcmanfm"), QStringLiteral("PCManFM"), false},
        {QStringLiteral("Pcmanfm-qt"), QStringLiteral("PCManFM-Qt"), false},
    };
    return programs;
}

std::optional<FileManagerProgram> fileManagerOfClass(const QString &windowClass)
{
    // The whole class is compared, so "pcmanfm-QT" finds "Pcmanfm-qt" and not the shorter
    // "Pcmanfm" listed before it.
    for (const FileManagerProgram &program : knownFileManagers())
        if (program.windowClass.compare(windowClass, Qt::CaseInsensitive) == 0)
            return program;
    return std::nullopt;
}

bool isReadableFileManager(const QString &windowClass)
{
    const std::optional<FileManagerProgram> program = fileManagerOfClass(windowClass);
    // False both for a class missing from the table and for a known one such as "dolphin";
    // fileManagerOfClass tells the two apart.
    return program && program->readable;
}

QString readableFileManagerNames()
{
    QStringList names;
    for (const FileManagerProgram &program : knownFileManagers())
        if (program.readable)
            names << program.name;
    // Names keep the table's order: "Thunar, Nemo, Caja, Nautilus" with the present entries.
    return names.join(QStringLiteral(", "));
}

QString fileManagerSupportTitle()
{
    return localized(QStringLiteral("Trình quản lý file đọc được"));
}

QString fileManagerSupportText()
{
    return localized(QStringLiteral(
        "Thunar khi cửa sổ hiện ô địa chỉ (Ctrl+L); Nemo và Caja với ô địa chỉ hoặc thanh nút đường dẫn (trừ khi thanh nút bắt đầu từ ổ gắn ngoài hay vị trí mạng: khi đó bấm Ctrl+L); và Nautilus. Mục đang chọn: Thunar chỉ ở dạng xem chi tiết, Nemo và Caja ở mọi dạng xem, Nautilus thì không. Chưa đọc được Dolphin và PCManFM."));
}

} // namespace qb
