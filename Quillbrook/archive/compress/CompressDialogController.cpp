/*
 * Keeps at most one compression dialog open and runs each confirmed one as a background job.
 * show() builds a model and gives it, with callbacks, to the window factory; confirm() copies the
 * model's choices into a job input, closes the dialog, runs the job on a worker and returns to the
 * main thread to report. A generation number, raised whenever a window is opened or let go, makes
 * callbacks of an earlier window do nothing.
 */
#include "CompressDialogController.h"

#include "AppSettings.h"
#include "CancelToken.h"
#include "Engines.h"
#include "FileReveal.h"
#include "Loc.h"
#include "MainThread.h"
#include "MemoryRelief.h"
#include "WorkerPool.h"

#include <QPointer>

namespace qb {
namespace {

// Empty until setWindowFactory() is called, which show() takes to mean that there are no views.
CompressDialogWindowFactory &windowFactory()
{
    static CompressDialogWindowFactory factory;
    return factory;
}

QList<QUrl> urlsOf(const QStringList &paths)
{
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls.append(QUrl::fromLocalFile(path));
    return urls;
}

} // namespace

CompressDialogController &CompressDialogController::shared()
{
    // Held by a plain pointer and never deleted, so its destructor does not run during teardown at
    // exit.
    static auto *instance = new CompressDialogController(AppSettings::shared(), Engines::shared());
    return *instance;
}

CompressDialogController::CompressDialogController(AppSettings &settings, Engines &engines, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_engines(engines)
    , m_reveal([](const QList<QUrl> &files) { revealFiles(files); })
{ }

CompressDialogController::~CompressDialogController() = default;

void CompressDialogController::setWindowFactory(CompressDialogWindowFactory factory)
{
    windowFactory() = std::move(factory);
}

void CompressDialogController::setResultPanel(CompressResultPanel panel)
{
    m_panel = std::move(panel);
}

// An empty function turns revealing off: report() tests it before the call.
void CompressDialogController::setRevealer(std::function<void(const QList<QUrl> &)> reveal)
{
    m_reveal = std::move(reveal);
}

void CompressDialogController::show(const QStringList &paths, std::optional<ArchiveFormat> format)
{
    if (paths.isEmpty())
        return;
    m_engines.detect(); // a tool installed since the last look is offered
    // The open window was given a reference to the old model, so both are let go together before
    // m_model is replaced.
    close();
    m_model = std::make_unique<CompressDialogModel>(paths, format, m_settings, m_engines);
    if (!windowFactory())
        return; // no views in this program (tests of the core): the model alone stands
    // Captured by value below. The first window gets 1, its close raises the count to 2 and the
    // next window gets 3, so a late call from the first compares 1 with 3 and is dropped.
    const quint64 generation = ++m_generation;
    CompressDialogModel *model = m_model.get();
    CompressDialogActions actions;
    actions.cancel = [this, generation] {
        if (generation == m_generation)
            close();
    };
    // The captured pointer is compared with the current model before it is dereferenced, so a
    // model already gone is not touched.
    actions.confirm = [this, generation, model] {
        if (generation == m_generation && m_model.get() == model)
            confirm(*model);
    };
    actions.closed = [this, generation] {
        // Only the window still open; one already let go by close() is nothing new.
        if (generation == m_generation && m_window)
            release();
    };
    m_window = windowFactory()(*m_model, m_engines, std::move(actions));
    if (m_window)
        m_window->present();
}

void CompressDialogController::close()
{
    if (!m_window) {
        m_model.reset();
        return;
    }
    // Raised before the window is told to close: a closed callback made from inside that call then
    // fails its test and does not reach release().
    ++m_generation;
    CompressDialogWindow *window = m_window.get();
    std::shared_ptr<CompressDialogWindow> closing(std::move(m_window));
    std::shared_ptr<CompressDialogModel> model(std::move(m_model));
    window->close();
    // The window and its model go once the events of this close have been handled.
    postToMain(this, [closing, model] {});
}

// Reached from the window's own closed callback, so the window must not be destroyed here; it is
// handed to a posted call, as in close(), but not told to close again.
void CompressDialogController::release()
{
    ++m_generation;
    std::shared_ptr<CompressDialogWindow> closed(std::move(m_window));
    std::shared_ptr<CompressDialogModel> model(std::move(m_model));
    postToMain(this, [closed, model] {});
}

void CompressDialogController::confirm(CompressDialogModel &model)
{
    if (model.validationMessage())
        return;
    model.saveDefaults();

    // Everything is copied out of the model before close() below, which gives up ownership of the
    // dialog's model.
    CompressJobInput input;
    input.destination = model.destination();
    input.items = model.paths();
    input.options.format = model.format();
    input.options.method = model.method();
    input.options.splitBytes = model.splitBytes();
    input.options.password = model.effectivePassword();
    input.options.encryptNames = model.encryptNames();
    input.engines = m_engines.snapshot();
    const QString safe = ArchiveCompressor::safeFileName(CompressDialogModel::trimmedName(model.name()));
    input.finalName = ArchiveCompressor::uniqueArchiveName(safe, input.options.format, input.destination);

    // Read now and passed by value, so changing the settings later does not affect a running job.
    const bool showProgress = m_settings.value<bool>(AppSettings::Key::dnShowHUD);
    const bool reveal = m_settings.value<bool>(AppSettings::Key::dnRevealResult);
    const QString target = label(input.options.format);
    close();

    // The options hold only a raw pointer to the token. The job's lambda captures the shared
    // pointer to keep it alive until the job ends, even when no panel holds a cancel function.
    auto token = std::make_shared<CancelToken>();
    input.options.cancel = token.get();
    if (showProgress && m_panel.begin) {
        m_panel.begin(target, input.finalName + QLatin1Char('.') + rawValue(input.options.format),
                      [token] { token->cancel(); });
    }
    // The controller may be destroyed while the job runs; the pointer is tested on the main
    // thread, and the outcome is then dropped.
    QPointer<CompressDialogController> self(this);
    runInBackground([self, input, token, target, showProgress, reveal] {
        const CompressJobOutcome outcome = runCompressJob(input);
        postToMain([self, outcome, target, showProgress, reveal] {
            if (self)
                self->report(outcome, target, showProgress, reveal);
        });
    });
}

void CompressDialogController::report(const CompressJobOutcome &outcome, const QString &label, bool showProgress,
                                      bool reveal)
{
    // A failure, or something left out, is said even when no progress was shown.
    if ((showProgress || !outcome.failures.isEmpty() || !outcome.notes.isEmpty()) && m_panel.finish)
        m_panel.finish(urlsOf(outcome.moved), outcome.failures, outcome.okCount, label, outcome.notes);
    if (reveal && !outcome.moved.isEmpty() && m_reveal)
        m_reveal(urlsOf(outcome.moved));
    scheduleMemoryRelief(1.5s);
    // Emitted last and for every outcome reported, so a listener finds the panel and the revealer
    // already called.
    emit jobFinished(outcome);
}

} // namespace qb

#include "moc_CompressDialogController.cpp"
