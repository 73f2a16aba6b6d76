#pragma once

#include "LiveText.h"
#include "MainThreadInbox.h"

#include "MergeMessageKind.h"
#include "MergeSaveJob.h"
#include "MergeSource.h"
#include "PDFCompressLevel.h"
#include "PDFCompressor.h"

#include <QObject>
#include <memory>
#include <optional>

namespace qb {

class PDFMergeDocument;
class PDFMergePanels;
class PDFPageSelection;

// The output of a merge: the options the output panel sets (compression, file name, revealing
// the saved file) and saving with them. A save asks the save panel for a destination; then, on the
// worker pool while busyText says so, the merge as it was asked for is built and written to the
// private temporary folder, compressed and placed; the outcome comes back as a message. GUI
// thread only.
class PDFMergeSaver final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PDFMergeSaver)
    Q_PROPERTY(QString outputName READ outputName WRITE setOutputName NOTIFY outputNameChanged)
    Q_PROPERTY(bool openAfterSave READ openAfterSave WRITE setOpenAfterSave NOTIFY openAfterSaveChanged)

public:
    PDFMergeSaver(const PDFMergeDocument &document, const PDFPageSelection &selection, QObject *parent = nullptr);
    ~PDFMergeSaver() override;

    PDFCompressLevel compression() const { return m_compression; }
    void setCompression(PDFCompressLevel level);
    QString outputName() const { return m_outputName; }
    void setOutputName(const QString &name);
    bool openAfterSave() const { return m_openAfterSave; }
    void setOpenAfterSave(bool on);
    // What the save under way is doing, in the interface language of the moment.
    std::optional<QString> busyText() const;

    // Not owned; without panels a save stops before asking for a destination.
    void setPanels(PDFMergePanels *panels) { m_panels = panels; }

    // The whole merge, or the selected pages only (the name then says so).
    void save(bool selectedOnly);
    // The name follows the sources: the single file's name, or the default for several; a name
    // the user typed stays while there are several. A name made here follows the interface
    // language; a typed one stays as typed.
    void nameAfterSources();

signals:
    void compressionChanged();
    void outputNameChanged();
    void openAfterSaveChanged();
    void busyTextChanged();
    void messageRequested(const qb::LiveText &text, qb::MergeMessageKind kind);

private:
    void saveTo(const QList<MergePage> &slotList, const QString &destination);
    void finish(const MergeSaveOutcome &outcome, PDFCompressLevel level, const QString &destination, bool reveal);
    // `vietnamese`: the untranslated text, made again in each language it is read in.
    void setBusyText(const std::optional<QString> &vietnamese);
    // The default name, or the name made from one source's `baseName`, in the language of the moment.
    void setMadeName(const QString &baseName);

    const PDFMergeDocument &m_document;
    const PDFPageSelection &m_selection;
    MainThreadInbox m_inbox;
    PDFMergePanels *m_panels = nullptr;
    PDFCompressLevel m_compression = PDFCompressLevel::none;
    QString m_outputName;
    std::optional<QString> m_madeFrom; // while the name is one made here: what it was made from
    bool m_openAfterSave = true;
    std::optional<QString> m_busyText; // untranslated
};

} // namespace qb
