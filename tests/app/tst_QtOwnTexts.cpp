#include "DefaultsStore.h"
#include "Loc.h"
#include "QtOwnTexts.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QTest>

using namespace qb;

namespace {

QString saveAs()
{
    return QCoreApplication::translate("QFileDialog", "Save As");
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
        QVERIFY2(QFile::copy(system + QStringLiteral("/qtbase_de.qm"), folder + QStringLiteral("/qtbase_vi.qm")),
                 "Qt's translations are not installed (qt6-translations-l10n)");
        Loc::shared().setLanguage(AppLanguage::vi);
        {
            QtOwnTexts texts(folder);
            QVERIFY(texts.isInstalled());
            QCOMPARE(saveAs(), QStringLiteral("Speichern unter"));
            Loc::shared().setLanguage(AppLanguage::en);
            QVERIFY(!texts.isInstalled());
            QCOMPARE(saveAs(), QStringLiteral("Save As"));
            Loc::shared().setLanguage(AppLanguage::vi);
            QCOMPARE(saveAs(), QStringLiteral("Speichern unter"));
        }
        QCOMPARE(saveAs(), QStringLiteral("Save As")); // gone with its owner
    }

    // The system's own folder: English has its catalogue.
    void systemCatalogue()
    {
        Loc::shared().setLanguage(AppLanguage::en);
        QtOwnTexts texts;
        QVERIFY(texts.isInstalled());
        Loc::shared().setLanguage(AppLanguage::vi);
    }
};

QTEST_GUILESS_MAIN(QtOwnTextsTest)
#include "tst_QtOwnTexts.moc"
