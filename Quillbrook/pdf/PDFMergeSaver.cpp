/*
 * Names the output, asks for a destination and carries a save through to its closing message.
 * save() fixes the slots and proposes a name; the panel's answer leads to saveTo(), which packs a
 * MergeSaveRequest for the worker pool. The outcome returns through m_inbox: a failed write or
 * placement is reported there, and the rest goes to finish(). m_madeFrom and m_busyText keep
 * untranslated origins, so the name and the busy text can be made again when the language changes.
 */
#include "PDFMergeSaver.h"

#include "BundleInfo.h"
#include "ByteCountText.h"
#include "Loc.h"
#include "Localized.h"
#include "MainThreadInbox.h"
#include "MergeSaveJob.h"
#include "PDFMergeDocument.h"
#include "PDFMergePanels.h"
#include "PDFPageSelection.h"
#include "PrivateTemp.h"
#include "WorkerPool.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QUuid>

#include <cerrno>
#include <cstring>

namespace qb {
namespace {

// Why the finished file could not be put at `destination`, as the user can act on it.
LocalizedText placeFailureText(int error, const QString &destination)
{
    const QString folder = QFileInfo(destination).absolutePath();
    switch (error) {
    case EACCES:
    case EPERM:
        return {QStringLiteral("Không lưu được file: bạn không có quyền ghi vào thư mục %@"), {folder}};
    case EROFS:
        return {QStringLiteral("Không lưu được file: thư mục %@ nằm trên ổ chỉ đọc"), {folder}};
    // Both mean that a folder stands at the destination path itself, so the text gives the last
    // part of the path instead of the parent folder.
    case EISDIR:
    case ENOTEMPTY:
        return {QStringLiteral("Không lưu được file: ở đó đã có một thư mục tên %@"),
                {QFileInfo(destination).fileName()}};
    case ENOSPC:
    case EDQUOT:
        return {QStringLiteral("Không lưu được file: ổ chứa thư mục %@ đã hết chỗ trống"), {folder}};
    // Other codes show the system's own description, which arrives in the local 8-bit encoding.
    default:
        return {QStringLiteral("Không lưu được file vào thư mục %@ (%@)"),
                {folder, QString::fromLocal8Bit(std::strerror(error))}};
    }
}

} // namespace

PDFMergeSaver::PDFMergeSaver(const PDFMergeDocument &document, const PDFPageSelection &selection, QObject *parent)
    : QObject(parent)
    , m_document(document)
    , m_selection(selection)
{
    // An empty base name stands for the default name. Setting it here gives m_madeFrom a value
    // from the start, so the name follows the language until one is typed.
    setMadeName({});
    connect(&Loc::shared(), &Loc::appLanguageChanged, this, [this] {
        if (m_madeFrom)
            setMadeName(*m_madeFrom);
        // Nothing to recompute: busyText() translates on each call, so readers only need to be
        // told to ask again.
        if (m_busyText)
            emit busyTextChanged();
    });
}

PDFMergeSaver::~PDFMergeSaver() = default;

void PDFMergeSaver::setCompression(PDFCompressLevel level)
{
    if (m_compression != level) {
        m_compression = level;
        emit compressionChanged();
    }
}

void PDFMergeSaver::setOutputName(const QString &name)
{
    // Only a different text counts as typed. A field that writes the same name back leaves
    // m_madeFrom set, and the name goes on following the language.
    if (m_outputName != name) {
        m_madeFrom.reset();
        m_outputName = name;
        emit outputNameChanged();
    }
}

void PDFMergeSaver::setMadeName(const QString &baseName)
{
    // In Vietnamese, "Report" gives "Report - hợp nhất". The text is made before m_madeFrom is
    // assigned, and `baseName` may be the very string held there, as when the language changes;
    // assigning it to itself does no harm.
    const QString text = baseName.isEmpty() ? localized(QStringLiteral("Hợp nhất"))
                                            : baseName + localized(QStringLiteral(" - hợp nhất"));
    // Set even when the text below turns out equal, so the name counts as made here from now on.
    m_madeFrom = baseName;
    if (m_outputName != text) {
        m_outputName = text;
        emit outputNameChanged();
    }
}

void PDFMergeSaver::setOpenAfterSave(bool on)
{
    if (m_openAfterSave != on) {
        m_openAfterSave = on;
        emit openAfterSaveChanged();
    }
}

std::optional<QString> PDFMergeSaver::busyText() const
{
    if (!m_busyText)
        return std::nullopt;
    return localized(*m_busyText);
}

void PDFMergeSaver::setBusyText(const std::optional<QString> &vietnamese)
{
    if (m_busyText != vietnamese) {
        m_busyText = vietnamese;
        emit busyTextChanged();
    }
}

void PDFMergeSaver::nameAfterSources()
{
    const QString defaultName = localized(QStringLiteral("Hợp nhất"));
    const QList<MergeSource> &sources = m_document.sources();
    if (sources.isEmpty() || (sources.size() > 1 && m_outputName != defaultName))
        return;
    // A single source names the output even over a typed name. completeBaseName() cuts only the
    // last suffix, so "Report.v2.pdf" gives "Report.v2".
    if (sources.size() == 1)
        setMadeName(QFileInfo(sources.first().url).completeBaseName());
    else
        setMadeName({});
}

void PDFMergeSaver::save(bool selectedOnly)
{
    // A copy taken before the panel opens: pages edited while it is open do not change what this
    // save writes.
    const QList<MergePage> slotList = selectedOnly ? m_selection.pages() : m_document.pages();
    if (slotList.isEmpty()) {
        emit messageRequested(LocalizedText{selectedOnly ? QStringLiteral("Chưa chọn trang nào")
                                                         : QStringLiteral("Chưa có trang nào để lưu")},
                              MergeMessageKind::notice);
        return;
    }
    if (!m_panels)
        return;
    // A name of spaces alone counts as empty and falls back to the default. Only this local copy
    // is changed, so m_outputName stays as entered.
    QString name = m_outputName.trimmed();
    if (name.isEmpty())
        name = localized(QStringLiteral("Hợp nhất"));
    if (selectedOnly)
        name += localized(QStringLiteral(" - trích trang"));
    name += QStringLiteral(".pdf");
    const QList<MergeSource> &sources = m_document.sources();
    const QString folder = sources.isEmpty() ? QString() : QFileInfo(sources.first().url).absolutePath();

    // The panel answers on the GUI thread, at once or later: a pointer that clears with this
    // object is enough there, and the save starts in the same turn as the answer.
    QPointer<PDFMergeSaver> self(this);
    m_panels->chooseSaveDestination(name, folder, [self, slotList](const std::optional<QString> &destination) {
        if (self && destination && !destination->isEmpty())
            self->saveTo(slotList, *destination);
    });
}

// The merge is built, written and placed on the worker pool with the slots and sources as they are
// now; later edits do not change the saved file.
void PDFMergeSaver::saveTo(const QList<MergePage> &slotList, const QString &destination)
{
    // Checked before the busy text is set, so a failure here has none to clear.
    const auto temp = privateTempFolder();
    if (!temp) {
        emit messageRequested(LocalizedText{QStringLiteral("Không ghi được PDF")}, MergeMessageKind::failure);
        return;
    }
    // The values are matched by position, so their order must follow the members of
    // MergeSaveRequest.
    MergeSaveRequest request{
        m_document.sources(),
        slotList,
        QFileInfo(destination).completeBaseName(),
        appDisplayName(),
        QDir(*temp).filePath(privateJobName(QStringLiteral("Quillbrook-merge-")) + QStringLiteral(".pdf")),
        m_compression,
        destination};
    // Read now, as the compression level is above, so changing the option during the save affects
    // only later saves.
    const bool reveal = m_openAfterSave;
    setBusyText(request.level != PDFCompressLevel::none ? QStringLiteral("Đang nén…") : QStringLiteral("Đang lưu…"));
    // `this` is used only in the call the inbox delivers, which never outlives this object.
    runInBackground([this, sender = m_inbox.sender(), request = std::move(request), reveal]() mutable {
        const MergeSaveOutcome outcome = runMergeSave(request);
        // Let go here, before the outcome is told: these may be the last copies (the window may
        // have closed), and freeing a document is slow.
        request.sources.clear();
        // Level and destination are copied out because the request stays with the worker.
        sender.post([this, outcome, level = request.level, destination = request.destination, reveal] {
            if (!outcome.written) {
                setBusyText(std::nullopt);
                emit messageRequested(LocalizedText{QStringLiteral("Không ghi được PDF")}, MergeMessageKind::failure);
                return;
            }
            // The file was written but could not be put in place; placeError holds the errno value
            // that placeFailureText() explains.
            if (outcome.placeError != 0) {
                setBusyText(std::nullopt);
                emit messageRequested(placeFailureText(outcome.placeError, destination), MergeMessageKind::failure);
                return;
            }
            finish(outcome, level, destination, reveal);
        });
    });
}

void PDFMergeSaver::finish(const MergeSaveOutcome &outcome, PDFCompressLevel level, const QString &destination,
                           bool reveal)
{
    // Comes before the check, so success and failure both end the busy state.
    setBusyText(std::nullopt);
    if (!outcome.ok) {
        emit messageRequested(LocalizedText{QStringLiteral("Không lưu được file")}, MergeMessageKind::failure);
        return;
    }
    // The outcome is kept and told in the interface language of each moment it is shown.
    const QString fileName = QFileInfo(destination).fileName();
    const LiveText text([fileName, level, outcome] {
        const QString sizeText = byteCountText(outcome.outputSize);
        const PDFCompressor::Result &result = outcome.result;
        QString said;
        // The order of the tests matters: without compression the result is not consulted, and the
        // form text wins if both kept flags are set.
        if (level == PDFCompressLevel::none) {
            said = localizedFormat(QStringLiteral("Đã lưu %@ (%@)"), {fileName, sizeText});
        } else if (result.keptForForm) {
            said = localizedFormat(QStringLiteral("Đã lưu %@ (%@) – giữ nguyên để không mất các ô biểu mẫu"),
                                   {fileName, sizeText});
        } else if (result.keptOriginal) {
            said = localizedFormat(QStringLiteral("Đã lưu %@ (%@) – file đã gọn sẵn, không cần nén thêm"),
                                   {fileName, sizeText});
        } else {
            const qint64 inputSize = outcome.inputSize;
            // An input size below 1 gives 0 instead of a division by zero. The cast drops the
            // fraction: 1000 bytes in and 335 out save 66.5 percent, shown as 66.
            const int saving = inputSize < 1 ? 0 : int((1.0 - double(outcome.outputSize) / double(inputSize)) * 100.0);
            said = localizedFormat(QStringLiteral("Đã lưu %@: %@ → %@ (giảm %@%)"),
                                   {fileName, byteCountText(inputSize), sizeText, QString::number(saving)});
        }
        // Added to whichever text was chosen above, since the loss does not depend on the
        // compression outcome.
        if (outcome.xfaFormLost)
            said += localized(QStringLiteral(" – biểu mẫu XFA bị bỏ: chỉ giữ được khi lưu nguyên một file"));
        return said;
    });
    emit messageRequested(text, MergeMessageKind::success);
    // Tested again, because setPanels() may have been called while the save ran.
    if (reveal && m_panels)
        m_panels->reveal(destination);
}

} // namespace qb

#include "moc_PDFMergeSaver.cpp"
