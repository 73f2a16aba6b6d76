#include "PDFMergeModel.h"

#include "FileNameOrder.h"
#include "Loc.h"
#include "PDFMergePanels.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

namespace qb {

namespace {

bool hasPdfExtension(const QString &path)
{
    return QFileInfo(path).suffix().toLower() == QLatin1String("pdf");
}

// The PDFs a folder holds directly, hidden ones left out, in file-manager order.
QStringList pdfsInFolder(const QString &folder)
{
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot);
    QStringList pdfs;
    for (const QFileInfo &entry : entries)
        if (hasPdfExtension(entry.fileName()))
            pdfs.append(entry.filePath());
    std::stable_sort(pdfs.begin(), pdfs.end(), [](const QString &a, const QString &b) {
        return compareFileNames(QFileInfo(a).fileName(), QFileInfo(b).fileName()) < 0;
    });
    return pdfs;
}

QStringList collectPdfs(const QStringList &paths)
{
    QStringList pdfs;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (!info.exists())
            continue;
        if (info.isDir())
            pdfs += pdfsInFolder(path);
        else if (hasPdfExtension(path))
            pdfs.append(path);
    }
    return pdfs;
}

} // namespace

void PDFMergeModel::addURLs(const QStringList &paths)
{
    const QStringList pdfs = collectPdfs(paths);
    if (pdfs.isEmpty()) {
        showMessage(localized(QStringLiteral("Chỉ nhận file PDF")));
        return;
    }

    int locked = 0, unreadable = 0;
    QList<MergeSource> added;
    for (const QString &path : pdfs) {
        PdfOpenStatus status;
        PdfDocument document = PdfDocument::open(path, &status);
        if (status == PdfOpenStatus::locked) {
            ++locked;
            continue;
        }
        if (document.isNull()) {
            ++unreadable;
            continue;
        }
        added.append(MergeSource { QUuid::createUuid(), path, document, m_colorCounter++ });
    }

    // One undo step for the whole call, and none when nothing could be added.
    if (!added.isEmpty()) {
        pushUndo();
        QList<MergePage> pages = m_pages;
        for (const MergeSource &s : added)
            for (int i = 0; i < s.document.pageCount(); ++i)
                pages.append(newSlot(s.id, i));
        setSources(m_sources + added);
        setPages(pages);
    }
    updateOutputName();

    QStringList notes;
    if (locked > 0)
        notes.append(localizedFormat(QStringLiteral("Bỏ qua %@ file có mật khẩu"), { QString::number(locked) }));
    if (unreadable > 0)
        notes.append(localized(QStringLiteral("Không đọc được PDF")) + QStringLiteral(": ")
                     + localizedFormat(QStringLiteral("%@ file"), { QString::number(unreadable) }));
    if (!notes.isEmpty())
        showMessage(notes.join(QStringLiteral(" · ")));

    if (!added.isEmpty())
        schedulePreview();
}

void PDFMergeModel::updateOutputName()
{
    const QString defaultName = localized(QStringLiteral("Hợp nhất"));
    const int n = m_sources.size();
    if (n != 1 && m_outputName != defaultName)
        return;
    if (n == 0)
        return;
    if (n == 1)
        setOutputName(QFileInfo(m_sources.first().url).completeBaseName()
                      + localized(QStringLiteral(" - hợp nhất")));
    else
        setOutputName(defaultName);
}

void PDFMergeModel::presentOpenPanel()
{
    if (!m_panels)
        return;
    QPointer<PDFMergeModel> self(this);
    m_panels->chooseFilesToAdd(
        localized(QStringLiteral("Chọn các file PDF (hoặc thư mục chứa PDF) cần hợp nhất")),
        localized(QStringLiteral("Thêm")), [self](const QStringList &paths) {
            if (self && !paths.isEmpty())
                self->addURLs(paths);
        });
}

} // namespace qb
