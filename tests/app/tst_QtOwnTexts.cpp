/*
 * Checks the words Qt itself shows, such as "Save As", while QtOwnTexts follows the language held
 * by Loc. The first test uses a folder with one copied catalogue, the second reads real file
 * choosers in Vietnamese, and the last uses the system's catalogue. For the choosers, a translator
 * that finds nothing and records what it is asked sits beneath the one under test, so untranslated
 * texts come out as failures. The language and the standard settings store are shared by the
 * process, so the store is set before the first test and taken back after the last.
 */
#include "DefaultsStore.h"
#include "Loc.h"
#include "QtOwnTexts.h"
#include "TestEnvironment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLibraryInfo>
#include <QSet>
#include <QTest>

using namespace qb;

namespace {

// Looks the text up afresh at each call, so the answer shows which catalogue is in force; with
// none it is the source text itself.
QString saveAs()
{
    return QCoreApplication::translate("QFileDialog", "Save As");
}

// Below every catalogue: records the texts Qt asks for that no catalogue above it had.
class MissedTexts final : public QTranslator
{
public:
    // Mutable because QTranslator declares translate() const. Being a set, it keeps one entry per
    // context and text however often Qt asks.
    mutable QSet<QString> missed;
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        // The context comes first, as in "QFileDialog: Look in:", so the test can leave out a
        // whole context by its prefix.
        missed.insert(QString::fromUtf8(context) + QStringLiteral(": ") + QString::fromUtf8(sourceText));
        // A null string means no answer here: Qt goes on to the next translator and at last to the
        // source text.
        return {};
    }
    // No catalogue is loaded, so QTranslator's own answer would be true and installTranslator
    // would report failure.
    bool isEmpty() const override { return false; }
};

// What a file chooser shows: its title, labels, buttons and their tips, choices and column names.
QStringList textsOf(QFileDialog &dialog)
{
    QStringList texts{dialog.windowTitle()};
    for (QWidget *w : dialog.findChildren<QWidget *>()) {
        // Leaves out the parts that the chosen mode of the dialog hides, as their words are never
        // shown.
        if (!w->isVisibleTo(&dialog))
            continue;
        texts << w->toolTip();
        if (auto *label = qobject_cast<QLabel *>(w))
            texts << label->text();
        if (auto *button = qobject_cast<QAbstractButton *>(w))
            texts << button->text();
        if (auto *choices = qobject_cast<QComboBox *>(w); choices && !choices->isEditable())
            for (int i = 0; i < choices->count(); ++i)
                texts << choices->itemText(i);
        if (auto *header = qobject_cast<QHeaderView *>(w); header && header->model())
            for (int i = 0; i < header->count(); ++i)
                texts << header->model()->headerData(i, Qt::Horizontal).toString();
    }
    // Widgets without a tip or text gave empty strings. The key mark goes next, so "&Save"
    // compares equal to "Save".
    texts.removeAll(QString());
    texts.replaceInStrings(QStringLiteral("&"), QString());
    return texts;
}

} // namespace

// Qt's own texts follow the interface language wherever the system has Qt's catalogue for it.
class QtOwnTextsTest : public QObject
{
    Q_OBJECT
    test::TestEnvironment m_env;
    std::unique_ptr<DefaultsStore> m_store;

private slots:
    void initTestCase()
    {
        // setStandard takes a bare pointer, so m_store has to live until cleanupTestCase takes it
        // back.
        m_store = std::make_unique<DefaultsStore>(m_env.path(QStringLiteral("config/test.plist")));
        DefaultsStore::setStandard(m_store.get());
    }
    void cleanupTestCase() { DefaultsStore::setStandard(nullptr); }

    void followsTheLanguage()
    {
        // A folder holding a catalogue for Vietnamese only (another language's, so its words show).
        const QString folder = m_env.path(QStringLiteral("translations"));
        QVERIFY(QDir().mkpath(folder));
        const QString system = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        // QFile::copy never overwrites, so the target name must still be free.
        QVERIFY2(QFile::copy(system + QStringLiteral("/qtbase_de.qm"), folder + QStringLiteral("/qtbase_vi.qm")),
                 "Qt's translations are not installed (qt6-translations-l10n)");
        // Set before QtOwnTexts is made, so its constructor has to pick up the language in force;
        // the later changes check that it also follows.
        Loc::shared().setLanguage(AppLanguage::vi);
        {
            QtOwnTexts texts(folder);
            QVERIFY(texts.isInstalled());
            QCOMPARE(saveAs(), QStringLiteral("Speichern unter"));
            Loc::shared().setLanguage(AppLanguage::en);
            // The folder has no English catalogue, so the German words must go rather than stay
            // behind.
            QVERIFY(!texts.isInstalled());
            QCOMPARE(saveAs(), QStringLiteral("Save As"));
            Loc::shared().setLanguage(AppLanguage::vi);
            QCOMPARE(saveAs(), QStringLiteral("Speichern unter"));
        }
        QCOMPARE(saveAs(), QStringLiteral("Save As")); // gone with its owner
    }

    void fileChoosersSpeakVietnamese_data()
    {
        // The kind sets the dialog's mode: 0 saves, 1 keeps the default and opens, 2 picks a
        // folder. Each list is a sample that must appear, not the full set of texts.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("save") << 0 << QStringList{"Lưu thành", "Tìm trong:", "Tên file:", "Loại file:", "Lưu", "Huỷ", "Tên"};
        QTest::newRow("open") << 1 << QStringList{"Mở", "Tìm trong:", "Tên file:", "Loại file:", "Huỷ", "Kích thước"};
        QTest::newRow("folder") << 2 << QStringList{"Chọn thư mục", "Thư mục:", "Chọn", "Huỷ", "Ngày sửa"};
    }
    // Debian ships no Vietnamese catalogue for Qt: the program's own one gives a file chooser its
    // words, and every text the chooser asks for is found, key names aside (Qt reads them back).
    void fileChoosersSpeakVietnamese()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, shown);
        MissedTexts missed;
        // Qt asks the translator installed last first. Installed after QtOwnTexts, this one would
        // record every text, found or not.
        QCoreApplication::installTranslator(&missed);
        Loc::shared().setLanguage(AppLanguage::vi);
        QtOwnTexts texts;
        QVERIFY(texts.isInstalled());
        QStringList words;
        QPixmap picture;
        {
            QFileDialog dialog(nullptr, QString(), m_env.path(QString()));
            // A native chooser has no child widgets for textsOf() to read. The detail view below
            // brings in the column names that the rows expect.
            dialog.setOption(QFileDialog::DontUseNativeDialog);
            dialog.setViewMode(QFileDialog::Detail);
            if (kind == 0)
                dialog.setAcceptMode(QFileDialog::AcceptSave);
            if (kind == 2)
                dialog.setFileMode(QFileDialog::Directory);
            dialog.show();
            QCoreApplication::processEvents();
            words = textsOf(dialog);
            picture = dialog.grab();
        }
        QCoreApplication::removeTranslator(&missed);
        QVERIFY(picture.save(test::outputFolder() + QStringLiteral("/file-chooser-")
                             + QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".png")));
        for (const QString &word : shown)
            QVERIFY2(words.contains(word), qPrintable(words.join(u'|')));
        QStringList unknown;
        // "QShortcut: Ctrl" is passed over as a key name, while "QFileDialog: Look in:" would be
        // kept and fail the test.
        for (const QString &text : std::as_const(missed.missed))
            if (!text.startsWith(QStringLiteral("QShortcut:")) && !text.startsWith(QStringLiteral("QGuiApplication:"))
                && !text.contains(QStringLiteral("Alt+")))
                unknown << text;
        QVERIFY2(unknown.isEmpty(), qPrintable(unknown.join(u'\n')));
    }

    // The system's own folder: English has its catalogue.
    void systemCatalogue()
    {
        Loc::shared().setLanguage(AppLanguage::en);
        QtOwnTexts texts;
        QVERIFY(texts.isInstalled());
        // Loc is shared by the process, so the language goes back to the one the other tests
        // leave.
        Loc::shared().setLanguage(AppLanguage::vi);
    }
};

QTEST_MAIN(QtOwnTextsTest)
#include "tst_QtOwnTexts.moc"
