/*
 * Turns a file drag into a conversion or a compression. The trigger's callbacks drive it: fire()
 * fills the model with segments and puts the panel at the pointer, modeChanged() remakes the
 * segments, and dragEnded() schedules hide(). The panel reports a release through drop() or
 * compress(), which hide the ring before the work starts. convert() copies the settings on the GUI
 * thread, runs the batch on a background thread and posts the outcome back to finishRun(). The
 * model and m_currentURLs hold the open ring's state, and hide() empties both.
 */
#include "DonutController.h"

#include "AppSettings.h"
#include "CancelToken.h"
#include "CompressDialogController.h"
#include "DragProbe.h"
#include "Engines.h"
#include "FileCategory.h"
#include "FileReveal.h"
#include "InputMonitor.h"
#include "Loc.h"
#include "Localized.h"
#include "MainThread.h"
#include "MemoryRelief.h"
#include "Runtime.h"
#include "WorkerPool.h"

#include <QFileInfo>
#include <QPointer>

namespace qb {
namespace {

// Function-local storage shared by every controller. It is empty until setPanelFactory() is
// called, so fire() tests it before making a panel.
DonutPanelFactory &panelFactory()
{
    static DonutPanelFactory factory;
    return factory;
}

// Keeps order and length: a URL that is not a local file becomes an empty string rather than being
// dropped, so the count given to the result panel equals the number of URLs.
QStringList pathsOf(const QList<QUrl> &urls)
{
    QStringList paths;
    for (const QUrl &url : urls)
        paths.append(url.toLocalFile());
    return paths;
}

QList<QUrl> urlsOf(const QStringList &paths)
{
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls.append(QUrl::fromLocalFile(path));
    return urls;
}

QString targetName(const ConvertPreset &preset)
{
    return preset.detail ? preset.label + QLatin1Char(' ') + *preset.detail : preset.label;
}

// The preset's name as the catalogue gives it in the interface language of the moment.
LiveText targetText(const ConvertPreset &preset)
{
    // Captures the preset by value because the ring may be gone when the text is made again. The
    // lookup goes by id, and the captured copy serves when the catalogue no longer lists that id.
    return LiveText([preset] {
        for (const ConvertPreset &current : ConvertPreset::all())
            if (current.id == preset.id)
                return targetName(current);
        return targetName(preset);
    });
}

} // namespace

DonutController &DonutController::shared()
{
    // Created on first use and never deleted, so its destructor does not run at program exit.
    static auto *instance = new DonutController(AppSettings::shared(), Engines::shared(), inputMonitor(), dragProbe());
    return *instance;
}

// Wires the callbacks but does not start the trigger; nothing is listened for until apply() runs.
DonutController::DonutController(AppSettings &settings, Engines &engines, InputMonitor &monitor, DragProbe &probe,
                                 QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_engines(engines)
    , m_monitor(monitor)
    , m_trigger(monitor, probe)
    , m_openCompress([](const QStringList &paths, std::optional<ArchiveFormat> format) {
        CompressDialogController::shared().show(paths, format);
    })
    , m_reveal([](const QList<QUrl> &files) { revealFiles(files); })
    , m_routes(std::make_shared<ConversionRoutes>(standardRoutes()))
{
    // The trigger calls back on the GUI thread, in the order the events came.
    m_trigger.onFire = [this](const QList<QUrl> &urls, DonutMode mode) { fire(urls, mode); };
    m_trigger.onModeChange = [this](DonutMode mode) { modeChanged(mode); };
    m_trigger.onEnd = [this] { dragEnded(); };
    // A ring on screen names its segments and the files' kind in the new language.
    connect(&Loc::shared(), &Loc::appLanguageChanged, this, &DonutController::remakeSegments);
}

DonutController::~DonutController() = default;

// Takes effect the next time fire() finds no panel; a panel already made stays in use until
// teardown() releases it.
void DonutController::setPanelFactory(DonutPanelFactory factory)
{
    panelFactory() = std::move(factory);
}

// Each callback may be left empty, as each is tested before its call. A run looks up `finish` when
// it ends, so a panel set during a run receives that run's outcome.
void DonutController::setResultPanel(DonutResultPanel panel)
{
    m_resultPanel = std::move(panel);
}

void DonutController::setCompressOpener(std::function<void(const QStringList &, std::optional<ArchiveFormat>)> open)
{
    m_openCompress = std::move(open);
}

void DonutController::setRevealer(std::function<void(const QList<QUrl> &)> reveal)
{
    m_reveal = std::move(reveal);
}

void DonutController::setRoutes(const ConversionRoutes &routes)
{
    // Makes a new object instead of changing the old one: a batch in the background holds its own
    // shared pointer and finishes with the routes it started with.
    m_routes = std::make_shared<ConversionRoutes>(routes);
}

void DonutController::apply()
{
    m_inactiveReason.clear();
    if (m_settings.value<bool>(AppSettings::Key::dnEnabled)) {
        if (auto started = m_trigger.start(); !started.ok())
            m_inactiveReason = started.error().message;
    } else {
        m_trigger.stop();
        hide();
    }
    // Compared only after both branches, so a failed start is covered too and m_inactiveReason is
    // already set when the signal goes out.
    const bool active = m_trigger.isActive();
    if (active != m_isActive) {
        m_isActive = active;
        emit isActiveChanged(active);
    }
}

void DonutController::setShown(bool shown)
{
    if (shown == m_isShown)
        return;
    m_isShown = shown;
    emit isShownChanged(shown);
}

// Reads the disabled presets and the engine snapshot afresh on each call, so a changed setting
// shows at the next fire() or remakeSegments().
DonutSegments DonutController::segments(const QList<QUrl> &urls, DonutMode mode) const
{
    const QStringList disabled = m_settings.value<QStringList>(AppSettings::Key::dnDisabledPresets);
    return donutSegments(pathsOf(urls), mode, m_engines.snapshot(), QSet<QString>(disabled.begin(), disabled.end()));
}

void DonutController::fire(const QList<QUrl> &urls, DonutMode mode)
{
    if (!m_settings.value<bool>(AppSettings::Key::dnEnabled))
        return;
    const DonutSegments offered = segments(urls, mode);
    if (offered.presets.isEmpty()) {
        showNoSegmentMessage(urls);
        return;
    }
    // A hide or teardown left over from the previous drag would otherwise close or release the
    // ring opened here.
    m_teardownWork.cancel();
    m_hideWork.cancel();
    m_currentURLs = urls;
    m_mode = mode;
    // The model is filled before the panel is made or shown, so the panel never opens on the
    // previous drag's segments. load() leaves the replace mode alone, hence the separate call
    // after it.
    m_model.load(offered.presets, urls, offered.compressIndex, offered.ringFormats);
    m_model.setReplaceMode(mode == DonutMode::replaceOriginal);
    // A panel that has not been torn down is reused. The drop actions hold a guarded pointer, so
    // they do nothing once the controller is destroyed.
    if (!m_panel && panelFactory()) {
        QPointer<DonutController> self(this);
        DonutDropActions actions;
        actions.drop = [self](int index, const QList<QUrl> &dropped) {
            if (self)
                self->drop(index, dropped);
        };
        actions.compress = [self](std::optional<ArchiveFormat> format, const QList<QUrl> &dropped) {
            if (self)
                self->compress(format, dropped);
        };
        m_panel = panelFactory()(m_model, std::move(actions));
    }
    if (m_panel)
        m_panel->showCentredAt(m_monitor.currentState().position);
    setShown(true);
}

void DonutController::showNoSegmentMessage(const QList<QUrl> &urls)
{
    // Shown whatever the progress setting says: otherwise the drag would seem to do nothing.
    bool needsTool = false;
    // Goes through all presets of the files' common category, not the offered segments, which are
    // empty here and cannot tell why. One preset that needs an engine is enough to choose the text
    // about installing a tool.
    for (const ConvertPreset &preset : ConvertPreset::presets(commonCategory(pathsOf(urls))))
        needsTool = needsTool || preset.neededEngine().has_value();
    const LocalizedText detail = needsTool
        ? LocalizedText{QStringLiteral("Loại file này cần cài thêm LibreOffice hoặc ffmpeg (xem Cài đặt ▸ Donut chuyển đổi).")}
        : LocalizedText{
            QStringLiteral("Loại file này chưa được hỗ trợ hoặc bạn đã tắt hết các định dạng trong Cài đặt.")};
    if (m_resultPanel.message)
        m_resultPanel.message(LocalizedText{QStringLiteral("Chưa có định dạng để chuyển đổi")}, detail);
}

void DonutController::modeChanged(DonutMode mode)
{
    const DonutMode old = m_mode;
    // Stored before remakeSegments(), which reads m_mode to choose the segments.
    m_mode = mode;
    m_model.setReplaceMode(mode == DonutMode::replaceOriginal);
    if (mode != old)
        remakeSegments();
}

void DonutController::remakeSegments()
{
    if (!m_isShown || m_currentURLs.isEmpty())
        return;
    const DonutSegments offered = segments(m_currentURLs, m_mode);
    // When the new mode or language yields no segments, the ring keeps the ones it has rather than
    // going blank.
    if (!offered.presets.isEmpty())
        m_model.replaceSegments(offered.presets, offered.compressIndex, offered.ringFormats);
}

void DonutController::dragEnded()
{
    // hide() empties the model, and drop() looks its preset up there. The delay lets a drop that
    // arrives shortly after the drag's end still find it.
    m_hideWork.start(scheduler(), kHideDelay, this, [this] { hide(); });
}

void DonutController::hide()
{
    // hide() is also called directly, by a drop for example; a pending delayed hide is then no
    // longer needed.
    m_hideWork.cancel();
    if (m_panel)
        m_panel->orderOut();
    m_model.reset();
    m_currentURLs.clear();
    setShown(false);
    // The window outlives the ring for a while, so another drag within 15 s can reuse it.
    m_teardownWork.start(scheduler(), kTeardownDelay, this, [this] { teardown(); });
}

void DonutController::teardown()
{
    // A ring opened in the meantime keeps its window.
    if (m_isShown)
        return;
    const bool released = m_panel != nullptr;
    m_panel.reset();
    if (released)
        MemoryRelief::relieveNow();
}

void DonutController::drop(int index, const QList<QUrl> &urls)
{
    // An index outside the current segments, such as -1, only closes the ring.
    if (index < 0 || index >= m_model.presets().size()) {
        hide();
        return;
    }
    // Must be a copy: hide() below clears the model's preset list, and a reference into it would
    // dangle.
    const ConvertPreset preset = m_model.presets().at(index);
    if (preset.action.kind == ConvertAction::Kind::compressRing) {
        compress(std::nullopt, urls);
        return;
    }
    // The keys held at the release decide over the drag's mode.
    const std::optional<DonutMode> held = donutModeFor(m_monitor.currentState().modifiers);
    // With keys for keepOriginal held, a drag in replaceOriginal mode still keeps the originals.
    // When the keys name no mode, m_mode decides.
    const bool replace = held ? *held == DonutMode::replaceOriginal : m_mode == DonutMode::replaceOriginal;
    hide();
    convert(urls, preset, replace);
}

void DonutController::compress(std::optional<ArchiveFormat> format, const QList<QUrl> &urls)
{
    hide();
    const QStringList paths = pathsOf(urls);
    // The paths are captured by value, since the URLs belong to the caller and may be gone when
    // the delay ends.
    scheduler().after(kCompressDelay, this, [this, paths, format] {
        if (m_openCompress)
            m_openCompress(paths, format);
    });
}

void DonutController::convert(const QList<QUrl> &urls, const ConvertPreset &preset, bool replace)
{
    // Everything the run needs is read here, on the GUI thread, and copied into the task, so
    // settings changed during the run do not affect it.
    ConvertOptions options;
    options.replaceOriginal = replace;
    options.jpegQuality = m_settings.value<double>(AppSettings::Key::dnJPEGQuality);
    options.engines = m_engines.snapshot();
    const LiveText target = targetText(preset);
    const bool showHUD = m_settings.value<bool>(AppSettings::Key::dnShowHUD);
    const bool reveal = m_settings.value<bool>(AppSettings::Key::dnRevealResult);
    const QStringList paths = pathsOf(urls);
    // One token is shared by the options and the panel's cancel callback, so either side can
    // outlive the other.
    auto token = std::make_shared<CancelToken>();
    options.cancel = token;
    // Stays empty when progress display is off or the panel supplies no reporter.
    ProgressReporter progress;
    if (showHUD && m_resultPanel.begin) {
        m_resultPanel.begin(int(paths.size()), target,
                            paths.isEmpty() ? QString() : QFileInfo(paths.first()).fileName(),
                            [token] { token->cancel(); });
        if (m_resultPanel.progress)
            progress = m_resultPanel.progress();
    }
    // `self` is tested only after the return to the GUI thread. If the controller is gone by then,
    // the batch has still run but its outcome is not reported.
    QPointer<DonutController> self(this);
    std::shared_ptr<const ConversionRoutes> routes = m_routes;
    runInBackground([self, preset, paths, options, progress, routes, target, showHUD, reveal] {
        const ConvertOutcome outcome = convertBatch(preset, paths, options, progress, *routes);
        postToMain([self, outcome, target, showHUD, reveal] {
            if (self)
                self->finishRun(outcome, target, showHUD, reveal);
        });
    });
}

void DonutController::finishRun(const ConvertOutcome &outcome, const LiveText &target, bool showHUD, bool reveal)
{
    // Failures are shown even with progress switched off.
    if ((showHUD || !outcome.failures.isEmpty()) && m_resultPanel.finish)
        m_resultPanel.finish(outcome, target);
    if (reveal && !outcome.outputs.isEmpty() && m_reveal)
        m_reveal(urlsOf(outcome.outputs));
    scheduleMemoryRelief(kReliefDelay);
    emit runFinished(outcome);
}

} // namespace qb

#include "moc_DonutController.cpp"
