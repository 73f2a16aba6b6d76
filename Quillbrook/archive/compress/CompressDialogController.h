#pragma once

#include "ArchiveFormat.h"
#include "CompressDialogModel.h"
#include "CompressJob.h"

#include <QList>
#include <QObject>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

namespace qb {

class AppSettings;
class Engines;

// The compression dialog's window as the controller sees it; the views library supplies it.
class CompressDialogWindow
{
public:
    virtual ~CompressDialogWindow() = default;
    // Shown centred, in front, with the keyboard.
    virtual void present() = 0;
    virtual void close() = 0;
};

// What the window's buttons and its close box call.
struct CompressDialogActions {
    std::function<void()> cancel; // "Huỷ" and Escape: the dialog closes, nothing is saved
    std::function<void()> confirm; // "Nén" and Return
    std::function<void()> closed; // the window was closed by its close box
};

using CompressDialogWindowFactory = std::function<std::unique_ptr<CompressDialogWindow>(
    CompressDialogModel &model, Engines &engines, CompressDialogActions actions)>;

// Where a job shows its progress and outcome: the program hands in the shared result panel.
struct CompressResultPanel {
    // `cancel` stops the job; the panel offers it while the job works.
    std::function<void(const QString &target, const QString &detail, std::function<void()> cancel)> begin;
    // `notes` say what was left out of the archive (special files).
    std::function<void(const QList<QUrl> &outputs, const QList<ConvertFailure> &failures, int okCount,
                       const QString &target, const QList<LiveText> &notes)>
        finish;
};

// Opens the compression dialog on a set of items (at most one at a time) and turns a confirmed
// dialog into a background job that creates the archive, moves it into the chosen folder and
// reports in the result panel. The Donut's compress segment opens it without a format, each
// segment of its outer ring with that format. GUI thread only.
class CompressDialogController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CompressDialogController)
public:
    static CompressDialogController &shared();
    CompressDialogController(AppSettings &settings, Engines &engines, QObject *parent = nullptr);
    ~CompressDialogController() override;

    static void setWindowFactory(CompressDialogWindowFactory factory);
    void setResultPanel(CompressResultPanel panel);
    // Shows the moved files in the file manager (the reveal setting); the desktop's by default.
    void setRevealer(std::function<void(const QList<QUrl> &)> reveal);

    // Nothing for an empty list; otherwise detects the tools anew and replaces any open dialog.
    void show(const QStringList &paths, std::optional<ArchiveFormat> format = std::nullopt);
    void close();
    // The dialog's confirm action: refuses unusable choices, else saves the remembered ones,
    // closes the dialog and starts the job.
    void confirm(CompressDialogModel &model);

    bool isOpen() const { return m_window != nullptr; }
    CompressDialogModel *model() const { return m_model.get(); }

signals:
    // A job ended and its outcome was reported (tests wait for this).
    void jobFinished(const qb::CompressJobOutcome &outcome);

private:
    void release();
    void report(const CompressJobOutcome &outcome, const QString &label, bool showProgress, bool reveal);

    AppSettings &m_settings;
    Engines &m_engines;
    CompressResultPanel m_panel;
    std::function<void(const QList<QUrl> &)> m_reveal;
    std::unique_ptr<CompressDialogModel> m_model;
    std::unique_ptr<CompressDialogWindow> m_window;
    quint64 m_generation = 0;
};

} // namespace qb
