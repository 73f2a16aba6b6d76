#include "PDFMergeModel.h"

#include "Localized.h"
#include "MergeInputFiles.h"
#include "PDFMergePanels.h"

#include <QPointer>

namespace qb {

void PDFMergeModel::addURLs(const QStringList &paths)
{
    const MergeInputFiles inputs = MergeInputFiles::open(paths);
    if (inputs.pdfCount == 0) {
        showMessage(LocalizedText{QStringLiteral("Chỉ nhận file PDF")}, MergeMessageKind::failure);
        return;
    }
    m_document.addFiles(inputs.opened); // one undo step for them all, none when none opened
    m_saver.nameAfterSources();
    if (!inputs.skippedNote().isEmpty()) {
        // The counts alone are kept for the note, made in the language of the moment it shows.
        MergeInputFiles skipped = inputs;
        skipped.opened.clear();
        showMessage(LiveText([skipped] { return skipped.skippedNote(); }),
                    inputs.opened.isEmpty() ? MergeMessageKind::failure : MergeMessageKind::notice);
    }
}

void PDFMergeModel::presentOpenPanel()
{
    if (!m_panels)
        return;
    // The panel answers on the GUI thread, at once or later: a pointer that clears with this
    // object is enough there.
    QPointer<PDFMergeModel> self(this);
    m_panels->chooseFilesToAdd(LocalizedText{QStringLiteral("Chọn các file PDF (hoặc thư mục chứa PDF) cần hợp nhất")},
                               LocalizedText{QStringLiteral("Thêm")}, [self](const QStringList &paths) {
                                   if (self && !paths.isEmpty())
                                       self->addURLs(paths);
                               });
}

void PDFMergeModel::revealSource(const QUuid &id)
{
    if (const MergeSource *source = m_document.source(id); source && m_panels)
        m_panels->reveal(source->url);
}

} // namespace qb
