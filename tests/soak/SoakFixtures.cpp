/*
 * Builds the files of a run from bytes made in memory. makeHome writes the tree under the home
 * folder, taking its pictures and PDFs from the two helpers. It fills the folder list last, once
 * the writes have succeeded.
 */
#include "SoakFixtures.h"

#include "TestEnvironment.h"

#include <QDir>
#include <QTest>

namespace qb::soak {

QByteArray pdfOfPages(int pages)
{
    QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>"};
    // The catalog is object 1 and the page tree 2, so pages are numbered from 3: two pages give "3
    // 0 R 4 0 R ".
    QByteArray kids;
    for (int i = 0; i < pages; ++i)
        kids += QByteArray::number(3 + i) + " 0 R ";
    objects << "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>";
    for (int i = 0; i < pages; ++i)
        objects << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>";
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        // Taken before the object is appended, so it points at the object's number: 9 for the
        // first, just past the header line.
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    // A table entry must be exactly 20 bytes, hence the zero padding and the space before the
    // newline.
    for (qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

QByteArray pngPixel()
{
    return QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4z8AAAAMBAQDJ/pLvAAAAAElFTkSuQmCC");
}

void makeHome(const QString &home, QStringList &folders)
{
    const QDir root(home);
    const QStringList files{QStringLiteral("tài liệu/bao cáo 1.txt"), QStringLiteral("tài liệu/bao cáo 2.txt"),
                            QStringLiteral("tài liệu/sub/ghi chú.txt"), QStringLiteral("việc/x_1.txt"),
                            QStringLiteral("việc/kế hoạch.odt")};
    // QVERIFY returns from this function only: after a failed write the caller goes on, with
    // `folders` unchanged.
    for (const QString &file : files)
        QVERIFY(test::writeFile(root.filePath(file), "soak"));
    for (int i = 0; i < 6; ++i) {
        QVERIFY(test::writeFile(root.filePath(QStringLiteral("ảnh/anh %1.png").arg(i)), pngPixel()));
        QVERIFY(test::writeFile(root.filePath(QStringLiteral("pdf/hợp đồng %1.pdf").arg(i)), pdfOfPages(1 + i % 3)));
    }
    for (int i = 0; i < 300; ++i)
        QVERIFY(
            test::writeFile(root.filePath(QStringLiteral("nhiều/tệp %1.txt").arg(i, 3, 10, QLatin1Char('0'))), "x"));
    for (const char *folder : {"", "tài liệu", "tài liệu/sub", "việc", "ảnh", "pdf", "nhiều"})
        folders << root.filePath(QString::fromUtf8(folder));
}

} // namespace qb::soak
