/*
 * Saves the merge from the model itself and renders page thumbnails. save() gets a destination and
 * saveTo() builds and writes a temporary PDF before any background work begins; runMergeSave()
 * then works from that file, and finishSave() turns its outcome into a message. thumbnail() stands
 * apart from this path and shares only the sources, keeping its images in m_thumbCache.
 */
#include "PDFMergeModel.h"

#include "BundleInfo.h"
#include "ByteCountText.h"
#include "Loc.h"
#include "MainThread.h"
#include "MergeSaveJob.h"
#include "PDFMergePanels.h"
#include "PrivateTemp.h"
#include "WorkerPool.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QUuid>

namespace qb {

void PDFMergeModel::save(bool selectedOnly)
{
    const QList<MergePage> slotList = selectedOnly ? selectedPages() : m_pages;
    if (slotList.isEmpty()) {
        showMessage(localized(selectedOnly ? QStringLiteral("Chưa chọn trang nào")
                                           : QStringLiteral("Chưa có trang nào để lưu")));
        return;
    }
    if (!m_panels)
        return;
    QString name = m_outputName.trimmed();
    if (name.isEmpty())
        name = localized(QStringLiteral("Hợp nhất"));
    if (selectedOnly)
        name += localized(QStringLiteral(" - trích trang"));
    name += QStringLiteral(".pdf");
    const QString folder = m_sources.isEmpty() ? QString() : QFileInfo(m_sources.first().url).absolutePath();

    QPointer<PDFMergeModel> self(this);
    m_panels->chooseSaveDestination(name, folder, [self, slotList](const std::optional<QString> &destination) {
        if (self && destination && !destination->isEmpty())
            self->saveTo(slotList, *destination);
    });
}

void PDFMergeModel::saveTo(const QList<MergePage> &slotList, const QString &destination)
{
    // Built and written in this call, so the background step gets only paths and values and does
    // not touch m_sources or m_pages.
    PdfDocument document = buildMergedDocument(slotList);
    document.setTitleAndCreator(QFileInfo(destination).completeBaseName(), appDisplayName());
    const auto temp = privateTempFolder();
    // A fresh UUID in the name keeps saves that overlap from writing to the same file.
    const QString merged = temp ? QDir(*temp).filePath(QStringLiteral("Quillbrook-merge-")
                                                       + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()
                                                       + QStringLiteral(".pdf"))
                                : QString();
    // The order counts: without a temporary folder `merged` is empty, and the first test keeps
    // writeToFile() from being called with it.
    if (!temp || !document.writeToFile(merged)) {
        showMessage(localized(QStringLiteral("Không ghi được PDF")));
        return;
    }
    const PDFCompressLevel level = m_compression;
    const bool reveal = m_openAfterSave;
    setBusyText(localized(level != PDFCompressLevel::none ? QStringLiteral("Đang nén…")
                                                           : QStringLiteral("Đang lưu…")));
    QPointer<PDFMergeModel> self(this);
    runInBackground([self, merged, level, destination, reveal] {
        const MergeSaveOutcome outcome = runMergeSave(merged, level, destination);
        postToMain([self, outcome, level, destination, reveal] {
            // Tested here and not in the background function, where the model could be destroyed
            // between the test and the call.
            if (self)
                self->finishSave(outcome.ok, outcome.outputSize, level, destination, outcome.result,
                                 outcome.inputSize, reveal);
        });
    });
}

void PDFMergeModel::finishSave(bool ok, qint64 outputSize, PDFCompressLevel level,
                               const QString &destination, PDFCompressor::Result result,
                               qint64 inputSize, bool openAfterSave)
{
    setBusyText(std::nullopt);
    if (!ok) {
        showMessage(localized(QStringLiteral("Không lưu được file")));
        return;
    }
    const QString fileName = QFileInfo(destination).fileName();
    const QString sizeText = byteCountText(outputSize);
    QString text;
    if (level == PDFCompressLevel::none) {
        text = localizedFormat(QStringLiteral("Đã lưu %@ (%@)"), { fileName, sizeText });
    } else if (result.keptOriginal) {
        text = localizedFormat(QStringLiteral("Đã lưu %@ (%@) – file đã gọn sẵn, không cần nén thêm"),
                               { fileName, sizeText });
    } else {
        // From 2,000,000 to 1,500,000 bytes gives 25. An input size below 1 gives 0, which avoids
        // dividing by zero.
        const int saving = inputSize < 1 ? 0 : int((1.0 - double(outputSize) / double(inputSize)) * 100.0);
        text = localizedFormat(QStringLiteral("Đã lưu %@: %@ → %@ (giảm %@%)"),
                               { fileName, byteCountText(inputSize), sizeText, QString::number(saving) });
    }
    showMessage(text);
    if (openAfterSave && m_panels)
        m_panels->reveal(destination);
}

QImage PDFMergeModel::thumbnail(const MergePage &page)
{
    const MergeSource *s = source(page.sourceID);
    if (!s || page.pageIndex < 0 || page.pageIndex >= s->document.pageCount())
        return {};
    // The key is the source and page index only, so duplicated slots share one image. The slot's
    // rotation has no part in it or in the rendering below.
    const QString key = s->id.toString(QUuid::WithoutBraces).toUpper() + QLatin1Char('-')
                        + QString::number(page.pageIndex);
    if (QImage cached = m_thumbCache.object(key); !cached.isNull())
        return cached;
    const QSizeF shown = s->document.displayedSize(page.pageIndex);
    if (shown.isEmpty())
        return {};
    // The largest size within 240 by 320 that keeps the page's shape: 595 by 842 points becomes
    // 226 by 320 pixels. The lower bound keeps a very narrow page from rounding to a width of 0.
    const QSize pixels = shown.scaled(QSizeF(240, 320), Qt::KeepAspectRatio).toSize().expandedTo(QSize(1, 1));
    QImage image = s->document.renderPage(page.pageIndex, pixels);
    // A failed rendering is not stored, so the next request tries again.
    if (!image.isNull())
        m_thumbCache.insert(key, image);
    return image;
}

} // namespace qb
