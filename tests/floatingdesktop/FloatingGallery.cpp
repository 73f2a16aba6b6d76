// Shows one of the program's floating windows, built from its real classes, on the display it is
// started on, for the floating-window desktop test. The window's name is the only argument; the
// pointer's screen decides where it goes. Prints "shown" once the window is up and
// "translucent 0|1" each time it follows the compositing manager, then runs until ended.
#include "ConvertHUDPanel.h"
#include "ConvertPreset.h"
#include "CoverModel.h"
#include "DonutModel.h"
#include "DonutPanel.h"
#include "DropShelfController.h"
#include "FloatingWindow.h"
#include "HUDModel.h"
#include "NavigationCoverPanel.h"
#include "OverlayModel.h"
#include "OverlayWindow.h"
#include "PDFMergeWindowController.h"
#include "PlatformDesktop.h"
#include "PreviewContentView.h"
#include "PreviewState.h"
#include "ScreenFit.h"
#include "SearchFixture.h"
#include "SearchPanel.h"
#include "SearchPanelHost.h"
#include "SettingsWindowController.h"
#include "ShelfModel.h"
#include "ShelfPanel.h"
#include "SimInput.h"
#include "SwitcherContentView.h"
#include "SwitcherState.h"
#include "WindowInfo.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <cstdio>

using namespace qb;

namespace {

void say(const QByteArray &line)
{
    // Each line is flushed because stdout is buffered in blocks when it goes to a file or pipe,
    // and a process reading this output while the gallery runs would otherwise wait for text still
    // held here.
    std::printf("%s\n", line.constData());
    std::fflush(stdout);
}

// Reports the window once it is shown, and every change of its look.
void announce(QWidget *window)
{
    // A window without a FloatingWindow attached has no look to report, so it prints "shown" with
    // no "translucent" line before it.
    FloatingWindow *floating = FloatingWindow::of(window);
    if (!floating) {
        QTimer::singleShot(300, window, [] { say("shown"); });
        return;
    }
    QObject::connect(floating, &FloatingWindow::translucencyChanged, window,
                     [](bool translucent) { say("translucent " + QByteArray::number(translucent)); });
    // The look is read when the timer fires, so a change during these 300 ms is included. It is
    // printed before "shown", so a reader that has seen "shown" can count on a "translucent" line
    // being there already. With the window as context, the timer is dropped if the window is
    // destroyed first.
    QTimer::singleShot(300, window, [floating] {
        say("translucent " + QByteArray::number(floating->isTranslucent()));
        say("shown");
    });
}

// Builds sample windows whose ids start at 1, so none is zero. For i = 0 the ids are 1, the number
// is 100 and the title is "tệp 1.txt".
WindowRecords records(int count)
{
    WindowRecords windows;
    for (int i = 0; i < count; ++i)
        windows << WindowInfo::make({DesktopWindowId(i + 1),
                                     DesktopWindowId(i + 1),
                                     {},
                                     100 + i,
                                     QStringLiteral("Mousepad"),
                                     QStringLiteral("tệp %1.txt").arg(i + 1),
                                     false});
    return windows;
}

// The pointer is read at each call, so the screen is the one under it at that moment.
QRect centred(QSize size)
{
    return ScreenFit::centred(size, ScreenFit::availableAreaAt(QCursor::pos()));
}

QList<QUrl> files(const QStringList &names)
{
    QList<QUrl> urls;
    for (const QString &name : names)
        urls << QUrl::fromLocalFile(QStringLiteral("/tmp/") + name);
    return urls;
}

} // namespace

// One branch is picked by name, and it leaves its window in shown; a single announce and event
// loop then serve whichever branch ran. The timers set on the way fire once exec runs, after the
// branch has finished building.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // As in the program, a tray utility: closing its last ordinary window does not end it.
    app.setQuitOnLastWindowClosed(false);
    // value(1) gives an empty string when the argument is missing, which matches no branch and
    // ends in the "unknown window" exit.
    const QString name = app.arguments().value(1);
    std::unique_ptr<PlatformDesktop> desktop = PlatformDesktop::install();
    QWidget *shown = nullptr;
    // Everything a window needs lives to the end of main.
    std::vector<std::shared_ptr<void>> kept;
    // Takes over a unique_ptr of some type and returns the plain pointer. The shared_ptr<void>
    // remembers the right deleter, so unrelated types fit in one vector. Since kept is declared
    // after app and desktop, its objects are destroyed before those two.
    auto keep = [&kept](auto object) {
        auto *raw = object.get();
        kept.push_back(std::shared_ptr<void>(std::move(object)));
        return raw;
    };

    if (name == QLatin1String("hud")) {
        auto *model = keep(std::make_unique<HUDModel>());
        model->setState(HUDModel::State::success);
        model->setTitle(QStringLiteral("Ảnh kỳ nghỉ.jpg"));
        model->setDetail(QStringLiteral("Đã chuyển 1 file"));
        auto *panel = keep(std::make_unique<ConvertHUDPanel>(
            *model, [] {}, [] {}));
        // The size is asked for once the model has its state, title and detail, and the frame is
        // then centred for that size.
        const QSize size = panel->fittingSize();
        panel->showAt(centred(size));
        shown = panel->window();
    } else if (name == QLatin1String("donut") || name == QLatin1String("donut-ring")) {
        auto *model = keep(std::make_unique<DonutModel>());
        QList<ConvertPreset> presets = ConvertPreset::all().mid(0, 5);
        presets.append(ConvertPreset::compressRing());
        // The compress preset was just appended, so size() - 1 is its index: 5 when the list holds
        // six presets.
        model->load(presets, files({"a.png", "b.png"}), int(presets.size() - 1),
                    {ArchiveFormat::zip, ArchiveFormat::sevenZip, ArchiveFormat::tarGz});
        auto *panel = keep(std::make_unique<DonutPanel>(*model, DonutDropActions{}));
        panel->showCentredAt(ScreenFit::availableAreaAt(QCursor::pos()).center());
        if (name == QLatin1String("donut-ring")) {
            // The compress segment, last of six, sits at 10 o'clock; pointing at it opens the ring.
            model->hover({-130, 75});
        }
        shown = panel;
    } else if (name == QLatin1String("search")) {
        auto *fixture = keep(std::make_unique<test::SearchFixture>());
        SearchPanelHost *host = nullptr;
        // The factory must be set before show, which is what gets the panel built. It notes the
        // host in passing, because the controller takes ownership of it and this branch still
        // needs its panel.
        fixture->controller.setPanelFactory([fixture, &host] {
            auto made = std::make_unique<SearchPanelHost>(
                fixture->controller,
                SearchPanelHost::Services{fixture->index, fixture->folders, fixture->store, [] {}});
            host = made.get();
            return made;
        });
        fixture->controller.show(false);
        // If show did not run the factory, host is still null and the program leaves through the
        // "unknown window" exit.
        shown = host ? host->panel() : nullptr;
    } else if (name == QLatin1String("shelf-opens-settings")) {
        // The shelf, then the settings window opened while it shows; the settings window closes
        // when the line "close" arrives on stdin.
        auto *input = keep(std::make_unique<SimInput>());
        auto *controller = keep(std::make_unique<DropShelfController>(*input, *input));
        auto *model = keep(std::make_unique<ShelfModel>());
        auto *panel = new ShelfPanel(*model, *controller, centred(QSize(280, 360)));
        panel->show();
        // The delay lets the shelf come up first, so the settings window opens over a panel that
        // is already showing.
        QTimer::singleShot(500, panel, [] {
            SettingsWindowController::shared().show();
            say("opened");
        });
        // Polls every 100 ms for a file named close-settings in the home directory. Its mere
        // existence is the signal; the content is not read.
        auto *closer = new QTimer(panel);
        QObject::connect(closer, &QTimer::timeout, panel, [] {
            if (!QFile::exists(QDir::home().filePath(QStringLiteral("close-settings"))))
                return;
            // The timer keeps running after the signal, and the isVisible check stops later ticks
            // from closing a hidden window and printing "closed" again.
            for (QWidget *top : QApplication::topLevelWidgets())
                if (top->objectName() == QLatin1String("SettingsWindow") && top->isVisible()) {
                    top->close();
                    say("closed");
                }
        });
        closer->start(100);
        shown = panel;
    } else if (name == QLatin1String("shelf")) {
        auto *input = keep(std::make_unique<SimInput>());
        auto *controller = keep(std::make_unique<DropShelfController>(*input, *input));
        auto *model = keep(std::make_unique<ShelfModel>());
        auto *panel = new ShelfPanel(*model, *controller, centred(QSize(280, 360)));
        panel->show();
        shown = panel;
    } else if (name == QLatin1String("preview")) {
        auto *state = keep(std::make_unique<PreviewState>());
        state->setApp(QStringLiteral("Mousepad"), QIcon());
        state->setWindows(records(3));
        auto *view = keep(std::make_unique<PreviewContentView>(*state, 28));
        // sizeHint is read after the state has its three records, so the view is sized with its
        // content in place.
        view->setGeometry(centred(view->sizeHint()));
        view->show();
        shown = view;
    } else if (name == QLatin1String("switcher")) {
        auto *state = keep(std::make_unique<SwitcherState>());
        state->setWindows(records(4));
        state->setSelectedIndex(1);
        auto *view = keep(std::make_unique<SwitcherContentView>(*state, 32));
        view->setGeometry(centred(view->sizeHint()));
        view->show();
        shown = view;
    } else if (name == QLatin1String("cover")) {
        auto *model = keep(std::make_unique<CoverModel>());
        // The panel is built before model->show so that it exists when the model changes. Its
        // window is then looked up by object name among the top-level widgets.
        auto *panel = keep(std::make_unique<NavigationCoverPanel>(*model));
        Q_UNUSED(panel);
        model->show(QStringLiteral("Tài liệu"), QStringLiteral("/home/user/Tài liệu"), centred(QSize(640, 420)));
        for (QWidget *window : QApplication::topLevelWidgets())
            if (window->objectName() == QLatin1String("NavigationCoverPanel"))
                shown = window;
    } else if (name == QLatin1String("overlay")) {
        auto *model = keep(std::make_unique<OverlayModel>());
        auto *window = keep(std::make_unique<OverlayWindow>(*model));
        Q_UNUSED(window);
        const QRect frame = centred(QSize(760, 520));
        model->show(QStringLiteral("Ảnh"), QStringLiteral("/home/user/Ảnh"), QRect(20, 40, 120, 28), frame);
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->objectName() == QLatin1String("HoverOverlayWindow"))
                shown = top;
    } else if (name == QLatin1String("merge")) {
        // The shared controller does not hand out its window here, so it is found by object name.
        // Renaming that object would leave shown null and end the program with code 2.
        PDFMergeWindowController::shared().show({});
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->objectName() == QLatin1String("PDFMergeWindow"))
                shown = top;
    } else if (name == QLatin1String("settings")) {
        SettingsWindowController::shared().show();
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->objectName() == QLatin1String("SettingsWindow"))
                shown = top;
    }
    // Catches both an unknown name and a branch whose window did not appear, before the event loop
    // starts.
    if (!shown) {
        say("unknown window " + name.toUtf8());
        return 2;
    }
    announce(shown);
    return app.exec();
}
