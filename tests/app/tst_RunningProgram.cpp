/*
 * Runs AppFeatures in process on simulated windows, input, keys and permissions, and reads the
 * widgets to see that their texts follow the running features and the language. initTestCase lays
 * out the desktop and starts the features; the tests then change settings or language, call
 * settle() to finish pending work, and advance the manual clock for what waits on time. A text is
 * judged by its letters and by two tables, one of English texts and one of Qt's Vietnamese ones.
 * Features and window controllers are shared by all tests, so each test puts back what the next
 * relies on.
 */
#include "AppFeatures.h"
#include "AppSettings.h"
#include "CompressDialogController.h"
#include "ConvertHUD.h"
#include "DesktopElements.h"
#include "DesktopPermissions.h"
#include "DesktopServices.h"
#include "DockObserver.h"
#include "DonutController.h"
#include "DropShelfController.h"
#include "FeatureOverview.h"
#include "FileDialogFolder.h"
#include "GeneralSettingsView.h"
#include "Loc.h"
#include "Localized.h"
#include "ManualTime.h"
#include "PDFMergeWindowController.h"
#include "PasswordPromptDialog.h"
#include "QtOwnTexts.h"
#include "Permissions.h"
#include "SettingsRootView.h"
#include "SettingsRouter.h"
#include "SearchController.h"
#include "SettingsWindowController.h"
#include "SimDesktop.h"
#include "SimElements.h"
#include "SimInput.h"
#include "SimKeyboard.h"
#include "SimWindows.h"
#include "TallowinController.h"
#include "TestEnvironment.h"
#include "TranslationTable.h"
#include "UserInput.h"
#include "UpdateChecker.h"
#include "WindowLoader.h"
#include "WorkerPool.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTreeView>

using namespace qb;

namespace {

// The panel covers y 570 to 599 and the editor's button y 572 to 597, so a pointer on the button
// is on the panel too.
constexpr QRect kPanel{0, 570, 800, 30};
constexpr QRect kEditorButton{10, 572, 150, 26};

// Letters only Vietnamese writes: a text holding one is Vietnamese. The language picker names
// the language in its own words in both interfaces.
bool looksVietnamese(const QString &text)
{
    if (text == QStringLiteral("Tiếng Việt"))
        return false;
    for (const QChar c : text) {
        // The range U+1EA0 to U+1EF9 holds letters such as ệ (U+1EC7); the single codes are Đ, Ă,
        // Ơ and Ư in both cases. Letters such as ê or ô do not count, so a word written with those
        // alone passes as not Vietnamese.
        const ushort u = c.unicode();
        if ((u >= 0x1EA0 && u <= 0x1EF9) || u == 0x0110 || u == 0x0111 || u == 0x0102 || u == 0x0103 || u == 0x01A0
            || u == 0x01A1 || u == 0x01AF || u == 0x01B0)
            return true;
    }
    return false;
}

// English texts of the table that Vietnamese says otherwise.
const QSet<QString> &englishOnly()
{
    static const QSet<QString> texts = [] {
        QSet<QString> all;
        // A text that is the same in both languages proves nothing, and those of three characters
        // or fewer are left out: "Off" could not be reported, "Open" could.
        for (const TranslationPair &pair : translationPairs())
            if (pair.english != pair.vietnamese && pair.english.size() > 3)
                all.insert(pair.english);
        return all;
    }();
    return texts;
}

// Qt's own texts as the program's catalogue of them says them in Vietnamese, where that differs.
const QSet<QString> &qtVietnamese()
{
    static const QSet<QString> texts = [] {
        QSet<QString> all;
        // The resource maps each context to an object of source texts and their Vietnamese. If it
        // cannot be opened the set stays empty, and inLanguage() judges English windows by letters
        // alone.
        QFile file(QStringLiteral(":/i18n/qt-texts.vi.json"));
        if (!file.open(QIODevice::ReadOnly))
            return all;
        const QJsonObject contexts = QJsonDocument::fromJson(file.readAll()).object();
        for (const QJsonValue &context : contexts) {
            const QJsonObject texts = context.toObject();
            // An entry equal to its source says nothing about the language. The key mark is taken
            // out, so "&Lưu" is stored as "Lưu".
            for (auto it = texts.begin(); it != texts.end(); ++it)
                if (it.value().toString() != it.key())
                    all.insert(it.value().toString().remove(u'&'));
        }
        return all;
    }();
    return texts;
}

// The two directions differ in strictness. An English window fails on a single Vietnamese letter
// or on one of Qt's Vietnamese texts; a Vietnamese window fails only where a whole text equals an
// English one of the table, so an English word inside a longer sentence goes unnoticed.
bool inLanguage(const QString &text, AppLanguage language)
{
    if (text.isEmpty())
        return true;
    return language == AppLanguage::en ? !looksVietnamese(text) && !qtVietnamese().contains(text)
                                       : !englishOnly().contains(text);
}

// Every text a user can read or a screen reader can say in the window: titles, labels, buttons,
// fields, list rows, tool tips and accessible names.
QStringList textsOf(QWidget *window)
{
    QStringList texts{window->windowTitle()};
    QList<QWidget *> widgets = window->findChildren<QWidget *>();
    // findChildren does not return the window itself, whose own tip and accessible name count as
    // well.
    widgets.prepend(window);
    for (QWidget *w : widgets) {
        if (!w->isVisibleTo(window) && w != window)
            continue;
        texts << w->toolTip() << w->accessibleName() << w->accessibleDescription();
        if (auto *label = qobject_cast<QLabel *>(w))
            texts << label->text();
        if (auto *button = qobject_cast<QAbstractButton *>(w))
            texts << button->text();
        if (auto *field = qobject_cast<QLineEdit *>(w))
            texts << field->placeholderText() << field->text();
        // Rows are taken under the view's root index: a file model spans the disk, while the view
        // shows one folder. Only column 0 is read, so the chooser's types and dates are checked
        // through shownCell().
        if (auto *view = qobject_cast<QAbstractItemView *>(w); view && view->model()) {
            const QAbstractItemModel *model = view->model();
            for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
                const QModelIndex index = model->index(row, 0, view->rootIndex());
                texts << index.data(Qt::DisplayRole).toString() << index.data(Qt::ToolTipRole).toString();
            }
        }
    }
    return texts;
}

} // namespace

// The whole program in process on the simulated desktop: what its windows and its overview say
// follows the features as they run and the interface language as it changes.
class RunningProgramTest : public QObject
{
    Q_OBJECT
    test::TestEnvironment m_env;
    test::ManualTime m_time;
    SimWindows m_windows;
    SimInput m_input;
    SimKeyboard m_keyboard;
    SimElements m_elements;
    SimDesktop m_permissions;
    std::unique_ptr<QtOwnTexts> m_qtTexts; // as the program has it: Qt's own words in the language
    // Declared after the simulated services, so it would be destroyed before them; cleanupTestCase
    // resets it earlier still, before the services are withdrawn.
    std::unique_ptr<AppFeatures> m_features;

    // Points the process-wide services at this object's members: m_windows fills three roles,
    // m_input two and m_keyboard three. They are handed over as bare pointers, so cleanupTestCase
    // has to withdraw them before the members go.
    void installSimDesktop()
    {
        DesktopServices services{&m_windows, &m_windows, &m_windows, &m_input, &m_input};
        services.switcher = &m_keyboard;
        services.keys = &m_keyboard;
        services.clicks = &m_keyboard;
        installDesktopServices(services);
        setDesktopElements(&m_elements);
        setDesktopPermissions(&m_permissions);
        // Comes last, so that the permissions are read from the object just installed.
        Permissions::shared().refresh();
    }
    void settle()
    {
        // Posted events go last, so what the steps before have posted is delivered before the
        // return. The manual clock stands still here, so a test that waits on a delay has to
        // advance it as well. Needs m_features to exist.
        m_features->previews().observer().drain();
        m_features->previews().loader().drain();
        waitForBackgroundWork();
        QCoreApplication::sendPostedEvents();
    }
    // A window's kind: its name where it has one, else its class.
    static QString kindOf(const QWidget *window)
    {
        if (!window->objectName().isEmpty())
            return window->objectName();
        // "qb::ShelfPanel" becomes "ShelfPanel", the form used in the list of kinds that must be
        // open.
        return QString::fromLatin1(window->metaObject()->className()).remove(QStringLiteral("qb::"));
    }
    // Each open window as shown, named by its kind, the pane and the language.
    void saveWindows(const QString &language) const
    {
        // The data tag is the pane's name, so each row writes its own pictures. Two open windows
        // of one kind would get the same name, and the later picture would replace the earlier.
        const QString pane = QString::fromLatin1(QTest::currentDataTag());
        for (QWidget *window : openWindows()) {
            const QString kind = kindOf(window);
            window->grab().save(
                QStringLiteral("%1/language-%2-%3-%4.png").arg(test::outputFolder(), pane, kind, language));
        }
    }
    void holdAlt(bool held)
    {
        // The modifiers give the state after the event: Alt is set on the press and gone on the
        // release. The position is the current one, so the key does not move the pointer off the
        // taskbar button.
        InputEvent event;
        event.type = held ? InputEvent::Type::keyPress : InputEvent::Type::keyRelease;
        event.key = Qt::Key_Alt;
        event.position = m_input.currentState().position;
        event.modifiers = held ? Qt::AltModifier : Qt::NoModifier;
        m_input.send(event);
    }
    void setLanguage(AppLanguage language)
    {
        // Settling at once means that a caller reads the windows after they have taken in the new
        // language.
        Loc::shared().setLanguage(language);
        settle();
    }
    QStringList tileTexts()
    {
        // The tiles take up a change at the pane's next tick, so without this step the old words
        // would be read. The order of the result is that of findChildren, which the callers'
        // indexes rely on.
        m_time.advance(GeneralSettingsView::kTickInterval);
        QStringList texts;
        for (QWidget *tile : SettingsWindowController::shared().window()->findChildren<QWidget *>())
            if (auto *label = qobject_cast<QLabel *>(tile); label && label->objectName() == "tileState")
                texts << label->text();
        return texts;
    }
    QList<QWidget *> openWindows() const
    {
        QList<QWidget *> shown;
        // Menus are top-level widgets too; leaving them out here keeps them out of each check
        // built on this list.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && !w->inherits("QMenu"))
                shown << w;
        return shown;
    }
    // Texts of the open windows shown shorter than their lines need: a wrapped text gets the
    // height its width needs, any other text the height of its line, a column's title the width
    // its header asks for.
    QStringList cutTexts() const
    {
        QStringList cut;
        for (QWidget *window : openWindows()) {
            for (QHeaderView *header : window->findChildren<QHeaderView *>()) {
                // findChildren also goes into dialogs owned by this window. Their headers are left
                // for the dialog's own turn, or they would be reported twice under different
                // names.
                if (header->window() != window || !header->isVisibleTo(window) || !header->model())
                    continue;
                // A section 80 wide that asks for 95 is reported as "column 80 < 95", followed by
                // its title.
                for (int section = 0; section < header->count(); ++section)
                    if (!header->isSectionHidden(section) && header->sectionSize(section) < header->sectionSizeHint(section))
                        cut << QStringLiteral("%1: column %2 < %3: %4")
                                   .arg(QString::fromLatin1(window->metaObject()->className()))
                                   .arg(header->sectionSize(section))
                                   .arg(header->sectionSizeHint(section))
                                   .arg(header->model()->headerData(section, header->orientation()).toString());
            }
            for (QLabel *label : window->findChildren<QLabel *>()) {
                // A wrapped label 16 high whose text takes two lines of 16 at its present width
                // needs 32 and is reported as "16 < 32". The plain size hint would not take that
                // width into account.
                const int needed
                    = label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
                if (label->isVisibleTo(window) && !label->text().isEmpty() && label->height() < needed)
                    cut << QStringLiteral("%1: %2 < %3: %4")
                               .arg(QString::fromLatin1(window->metaObject()->className()))
                               .arg(label->height())
                               .arg(needed)
                               .arg(label->text());
            }
        }
        return cut;
    }
    // The program's own file chooser, when one is open.
    static QFileDialog *openChooser()
    {
        // A closed dialog may still be listed until it is deleted, so visibility is asked as well.
        // Null means that none is open.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *dialog = qobject_cast<QFileDialog *>(w); dialog && dialog->isVisible())
                return dialog;
        return nullptr;
    }
    // What the chooser's detail view shows for `name` in `column`, once its listing has come in.
    static QString shownCell(QFileDialog *chooser, const QString &name, int column)
    {
        // Qt gives this object name to the detail list of its own dialog, so the chooser must be a
        // QFileDialog built from widgets, not a native one.
        const auto *view = chooser->findChild<QTreeView *>(QStringLiteral("treeView"));
        const QAbstractItemModel *model = view->model();
        for (int row = 0; row < model->rowCount(view->rootIndex()); ++row)
            if (model->index(row, 0, view->rootIndex()).data().toString() == name)
                return model->index(row, column, view->rootIndex()).data().toString();
        // Empty while the row has not been listed, which lets a caller under QTRY_COMPARE ask
        // again.
        return {};
    }
    // The columns are those of QFileSystemModel: 0 name, 1 size, 2 type, 3 date modified.
    static QString shownDate(QFileDialog *chooser, const QString &name) { return shownCell(chooser, name, 3); }
    static QString shownType(QFileDialog *chooser, const QString &name) { return shownCell(chooser, name, 2); }
    // The text of the chooser's accept button.
    static QString acceptText(QFileDialog *chooser)
    {
        const auto *buttons = chooser->findChild<QDialogButtonBox *>();
        // Found by role, since the text is the very thing under test.
        for (QAbstractButton *button : buttons->buttons())
            if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole)
                return button->text();
        return {};
    }
    // The date of the chooser's file as the interface language writes it.
    QString dateInLanguage() const
    {
        // The time comes from the file itself and the format from the language at the moment of
        // the call, so the result must be asked for again after each change of language.
        const QDateTime modified = QFileInfo(m_env.path(QStringLiteral("papers/plan.pdf"))).lastModified();
        return interfaceLocale().toString(modified, QLocale::ShortFormat);
    }

    // Every open window's texts that are not in `language`, named by window; the Donut ring
    // paints its words, so its model tells them.
    QStringList strayTexts(AppLanguage language) const
    {
        QStringList stray;
        if (DonutController::shared().isShown()) {
            const DonutModel &ring = DonutController::shared().model();
            QStringList painted{ring.categoryTitle()};
            // A preset without a detail gives an empty string, which fits either language.
            for (const ConvertPreset &preset : ring.presets())
                painted << preset.label << preset.detail.value_or(QString());
            for (const QString &text : std::as_const(painted))
                if (!inLanguage(text, language))
                    stray << QStringLiteral("ring: ") + text;
        }
        for (QWidget *window : openWindows())
            for (const QString &text : textsOf(window))
                if (!inLanguage(text, language))
                    stray << QStringLiteral("%1: %2").arg(QString::fromLatin1(window->metaObject()->className()), text);
        return stray;
    }

private slots:
    void initTestCase()
    {
        m_windows.setZones({kPanel});
        QImage content(400, 300, QImage::Format_RGB32);
        content.fill(Qt::darkCyan);
        m_windows.open({31, 500, QStringLiteral("Mousepad"), QStringLiteral("notes.txt"), QRect(40, 40, 400, 300)},
                       content);
        m_windows.open({32, 500, QStringLiteral("Mousepad"), QStringLiteral("plan.txt"), QRect(80, 80, 400, 300)},
                       content);
        // Ties window 31 to the spot where the pointer later rests to bring up its preview.
        m_windows.setTaskbarButton(31, kEditorButton);
        QVERIFY(test::writeFile(m_env.path(QStringLiteral("notes.txt")), "notes"));
        // A folder of its own for the file chooser: the search panel lists the home folder.
        QVERIFY(test::writeFile(m_env.path(QStringLiteral("papers/plan.pdf")), "%PDF-1.4"));
        // The chooser is to open on this folder, where shownCell() looks for plan.pdf.
        FileDialogFolder::remember(m_env.path(QStringLiteral("papers")));
        // Both grants must stand before installSimDesktop() refreshes the permissions.
        m_permissions.setAccessibilityTrusted(true);
        m_permissions.setScreenCaptureAllowed(true);
        installSimDesktop();
        m_qtTexts = std::make_unique<QtOwnTexts>();
        DonutController::shared(); // keeps the input it is made with: the simulated one
        m_features = std::make_unique<AppFeatures>();
        installSimDesktop(); // the program installed what this session offers (none): back to the simulated desktop
        AppSettings &settings = AppSettings::shared();
        // Written before startFeatures(), so the previews, the switcher and the ring are running
        // when the first test asks.
        settings.setValue(AppSettings::Key::tlPreviewEnabled, true);
        settings.setValue(AppSettings::Key::tlSwitcherEnabled, true);
        settings.setValue(AppSettings::Key::dnEnabled, true);
        m_features->startFeatures();
        settle();
    }
    void cleanupTestCase()
    {
        // Windows close while the features still run, the features stop and settle before they are
        // destroyed, and the simulated desktop is withdrawn last, when none of them can call it.
        for (QWidget *window : openWindows())
            window->close();
        m_features->stopFeatures();
        settle();
        m_features.reset();
        m_qtTexts.reset();
        FeatureOverview::setSource({});
        setDesktopPermissions(nullptr);
        setDesktopElements(nullptr);
        resetDesktopServices();
    }

    // The overview's tiles say what the features do, as they start and stop.
    void overviewTilesFollowTheRunningFeatures()
    {
        // The words expected below are Vietnamese, and tileTexts() reads the settings window, so
        // the language and the general pane come first.
        setLanguage(AppLanguage::vi);
        SettingsWindowController::shared().show(SettingsPane::general);
        settle();
        QVERIFY(m_features->previews().isRunning());
        QVERIFY(m_features->previews().isSwitcherRunning());
        QVERIFY(DonutController::shared().isActive());
        QStringList tiles = tileTexts();
        // Checked before the indexes are used. Tile 1 speaks for the previews and the switcher,
        // tile 5 for the ring.
        QCOMPARE(tiles.size(), 6);
        QCOMPARE(tiles[1], QStringLiteral("Preview Dock + Alt+Tab đang bật"));
        QCOMPARE(tiles[5], QStringLiteral("Giữ Shift hoặc Alt khi kéo file"));

        AppSettings::shared().setValue(AppSettings::Key::tlPreviewEnabled, false);
        // The stored setting reaches the running feature through this call; the tile then names
        // just the part still running.
        m_features->previews().applySettings();
        QCOMPARE(tileTexts()[1], QStringLiteral("Alt+Tab đang bật"));
        AppSettings::shared().setValue(AppSettings::Key::tlSwitcherEnabled, false);
        m_features->previews().applySettings();
        QCOMPARE(tileTexts()[1], QStringLiteral("Đang tắt"));

        // The ring's input gone: the tile says the ring cannot run.
        m_input.setUnavailable(QStringLiteral("no input"));
        // The ring looks at its input again here, once to notice that it is gone and once more
        // below to take it back.
        DonutController::shared().apply();
        QCOMPARE(tileTexts()[5], QStringLiteral("Thiếu quyền Trợ năng"));
        m_input.setUnavailable({});
        DonutController::shared().apply();
        QCOMPARE(tileTexts()[5], QStringLiteral("Giữ Shift hoặc Alt khi kéo file"));

        // The features are shared with the later tests, which need the preview and switcher
        // panels, so both settings go back on.
        AppSettings::shared().setValue(AppSettings::Key::tlPreviewEnabled, true);
        AppSettings::shared().setValue(AppSettings::Key::tlSwitcherEnabled, true);
        m_features->previews().applySettings();
        QCOMPARE(tileTexts()[1], QStringLiteral("Preview Dock + Alt+Tab đang bật"));
    }

    // Words that were wrong, as each pane now shows them in each language.
    void wordsInEachLanguage_data()
    {
        // shown and notShown are fragments, not whole texts: "to the Trash. Press Alt" spans two
        // sentences and so checks the full stop and space between them.
        QTest::addColumn<SettingsPane>("pane");
        QTest::addColumn<AppLanguage>("language");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("notShown");
        const auto vi = AppLanguage::vi;
        const auto en = AppLanguage::en;
        QTest::newRow("one shelf open") << SettingsPane::general << en << "1 shelf open" << "1 shelves";
        QTest::newRow("one shelf open vi") << SettingsPane::general << vi << "1 kệ đang mở" << "";
        QTest::newRow("one shelf") << SettingsPane::dropShelf << en << "1 shelf" << "1 shelves";
        QTest::newRow("sentences apart") << SettingsPane::donut << en << "to the Trash. Press Alt" << "Trash Press";
        QTest::newRow("sentences apart vi")
            << SettingsPane::donut << vi << "vào Thùng rác. Nhấn Alt" << "Thùng rác Nhấn";
        // The pin is drawn by the program, never left to a font that may lack it.
        QTest::newRow("drawn pin") << SettingsPane::dropShelf << vi << "qb-symbol:pin.fill" << "📌";
    }
    void wordsInEachLanguage()
    {
        QFETCH(SettingsPane, pane);
        QFETCH(AppLanguage, language);
        QFETCH(QString, shown);
        QFETCH(QString, notShown);
        setLanguage(language);
        // Exactly one shelf has to be open for the singular "1 shelf open" to be put to the test.
        DropShelfController::shared().openShelf(QPoint(600, 200));
        SettingsWindowController::shared().show(pane);
        settle();
        m_time.advance(GeneralSettingsView::kTickInterval);
        const QString texts = textsOf(SettingsWindowController::shared().window()).join(u'\n');
        // The texts are already copied, so shelves and language are put back before the checks: a
        // failing check returns at once and would leave both to the next row.
        DropShelfController::shared().closeAllShelves();
        setLanguage(AppLanguage::vi);
        QVERIFY2(texts.contains(shown), qPrintable(texts));
        // Each string contains the empty one, so a row with nothing to rule out has to skip this
        // check.
        if (!notShown.isEmpty())
            QVERIFY2(!texts.contains(notShown), qPrintable(texts));
    }

    void everyOpenWindowChangesLanguage_data()
    {
        QTest::addColumn<SettingsPane>("pane");
        // The pane's name serves as the row's tag and so ends up in the names of the saved
        // pictures.
        for (SettingsPane pane : allSettingsPanes)
            QTest::newRow(qPrintable(rawValue(pane))) << pane;
    }
    // With every window open, a change of language leaves no text of the old one anywhere, and
    // back again.
    void everyOpenWindowChangesLanguage()
    {
        QFETCH(SettingsPane, pane);
        // Each row starts in Vietnamese, also because a button is looked up below by its
        // Vietnamese text.
        setLanguage(AppLanguage::vi);
        SettingsWindowController::shared().show(pane);
        PDFMergeWindowController::shared().show();
        DropShelfController::shared().openShelf(QPoint(600, 200));
        CompressDialogController::shared().show({m_env.path(QStringLiteral("notes.txt"))});
        UpdateChecker::shared().showWindow();
        m_features->quickSearch().show(false);
        // The Dock preview: the pointer rests on the editor's taskbar button.
        m_time.advance(DockObserver::kHitTestInterval + 1ms);
        InputEvent motion;
        motion.type = InputEvent::Type::motion;
        // The centre is (84, 584), inside both the button and the panel.
        motion.position = kEditorButton.center();
        m_input.send(motion);
        settle();
        // The motion has been taken in by now, so the hover delay can run out; the second settle()
        // finishes the work of showing the preview.
        m_time.advance(m_features->previews().observer().hoverShowDelay);
        settle();
        // The switcher: its chord held.
        holdAlt(true);
        // Alt is already down when the trigger comes and stays down to the end of the row, so the
        // switcher remains open while both languages are read.
        m_keyboard.pressTrigger(false);
        settle();
        m_time.advance(1s);
        settle();
        // The merge window's chooser: Qt's own file dialog, dates and columns included.
        QPushButton *add = nullptr;
        for (QPushButton *button : PDFMergeWindowController::shared().window()->findChildren<QPushButton *>())
            if (button->isVisible() && button->text() == QStringLiteral("Thêm file"))
                add = button;
        QVERIFY(add);
        QVERIFY(test::click(add));
        settle();
        // The click has returned with the chooser still open, so the language can change beneath
        // it.
        QFileDialog *chooser = openChooser();
        QVERIFY(chooser);
        // QFileSystemModel lists a folder on a thread of its own, so the row is waited for. Once
        // the date is there, the type can be compared without waiting.
        QTRY_COMPARE(shownDate(chooser, QStringLiteral("plan.pdf")), dateInLanguage());
        QCOMPARE(shownType(chooser, QStringLiteral("plan.pdf")), QStringLiteral("Tài liệu PDF"));
        // The Donut ring over a dragged file, the result panel telling a finished conversion, and
        // an archive's password prompt.
        const QList<QUrl> notes{QUrl::fromLocalFile(m_env.path(QStringLiteral("notes.txt")))};
        DonutController &donut = DonutController::shared();
        donut.fire(notes, DonutMode::keepOriginal);
        // A reference into the ring's model, filled by fire(). The preset is picked by its id, as
        // its label changes with the language.
        const QList<ConvertPreset> &presets = donut.model().presets();
        const auto toPdf = std::find_if(presets.cbegin(), presets.cend(),
                                        [](const ConvertPreset &preset) { return preset.id == "doc.pdf"; });
        QVERIFY(toPdf != presets.cend());
        donut.convert(notes, *toPdf, false);
        PasswordPromptDialog prompt(QStringLiteral("photos.7z"), false);
        // Shown rather than executed: exec() would wait for an answer and hold up the test.
        prompt.show();
        settle();
        // A panel that failed to open would have no stray texts and pass unnoticed, so the
        // presence of these kinds is proved first.
        QSet<QString> kinds;
        for (QWidget *window : openWindows())
            kinds << kindOf(window);
        for (const char *kind : {"previewPanel", "switcherPanel", "ShelfPanel", "DonutPanel", "ConvertHUDPanel",
                                 "PasswordPromptDialog"})
            QVERIFY2(kinds.contains(QString::fromLatin1(kind)), qPrintable(QStringList(kinds.values()).join(' ')));
        QVERIFY2(strayTexts(AppLanguage::vi).isEmpty(), qPrintable(strayTexts(AppLanguage::vi).join(u'\n')));

        saveWindows(QStringLiteral("vi"));
        // No window is reopened after this, so each one has to change its words in place.
        setLanguage(AppLanguage::en);
        QVERIFY2(strayTexts(AppLanguage::en).isEmpty(), qPrintable(strayTexts(AppLanguage::en).join(u'\n')));
        // A label or column still sized for the old words may cut the new ones, so this is checked
        // after each change.
        QVERIFY2(cutTexts().isEmpty(), qPrintable(cutTexts().join(u'\n')));
        // The row is already listed; only its wording has to follow, so there is no waiting here.
        QCOMPARE(shownDate(chooser, QStringLiteral("plan.pdf")), dateInLanguage());
        QCOMPARE(shownType(chooser, QStringLiteral("plan.pdf")), QStringLiteral("PDF document"));
        // The Vietnamese word is the key in both languages, so the same call gives the expected
        // text after either change.
        QCOMPARE(acceptText(chooser), localized(QStringLiteral("Thêm")));
        saveWindows(QStringLiteral("en"));
        // The way back shows that a window which has changed once can change again and still finds
        // its Vietnamese words.
        setLanguage(AppLanguage::vi);
        QVERIFY2(strayTexts(AppLanguage::vi).isEmpty(), qPrintable(strayTexts(AppLanguage::vi).join(u'\n')));
        QVERIFY2(cutTexts().isEmpty(), qPrintable(cutTexts().join(u'\n')));
        QCOMPARE(shownDate(chooser, QStringLiteral("plan.pdf")), dateInLanguage());
        QCOMPARE(shownType(chooser, QStringLiteral("plan.pdf")), QStringLiteral("Tài liệu PDF"));
        QCOMPARE(acceptText(chooser), localized(QStringLiteral("Thêm")));

        // Windows left open would carry over into the next pane's row. Escape is sent while Alt is
        // still held, so the switcher is left by cancelling and not by letting go of the key.
        chooser->reject();
        prompt.close();
        DonutController::shared().hide();
        ConvertHUD::shared().dismiss();
        m_keyboard.pressEscape();
        holdAlt(false);
        m_features->quickSearch().hide();
        CompressDialogController::shared().close();
        settle();
        DropShelfController::shared().closeAllShelves();
        settle();
        const auto shelfShown = [this] {
            const QList<QWidget *> shown = openWindows();
            return std::any_of(shown.cbegin(), shown.cend(), [](QWidget *w) { return w->inherits("qb::ShelfPanel"); });
        };
        // The shelves may take time to go, so both clocks move: 100 ms of manual time and 10 ms of
        // real time for Qt's events. After 50 rounds, 5 s of manual and about half a second of
        // real time, the check below fails if one is still shown.
        for (int i = 0; i < 50 && shelfShown(); ++i) {
            m_time.advance(100ms);
            QTest::qWait(10);
        }
        QVERIFY(!shelfShown());
    }
};

// The macro makes a QApplication, which widgets need. The moc file is included because the
// Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(RunningProgramTest)
#include "tst_RunningProgram.moc"
