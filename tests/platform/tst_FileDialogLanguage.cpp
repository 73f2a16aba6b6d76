#include "FileDialogSetup.h"
#include "Loc.h"
#include "TestEnvironment.h"

#include <QFileDialog>
#include <QTest>
#include <QTreeView>

using namespace qb;
using namespace qb::test;

namespace {

constexpr int kTypeColumn = 2;

// What the dialog's detail view shows in `column` for the file `name`; empty until listed.
QString shownCell(QFileDialog &dialog, const QString &name, int column)
{
    const auto *view = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    const QAbstractItemModel *model = view->model();
    for (int row = 0; row < model->rowCount(view->rootIndex()); ++row)
        if (model->index(row, 0, view->rootIndex()).data().toString() == name)
            return model->index(row, column, view->rootIndex()).data().toString();
    return {};
}

} // namespace

// Qt's own file dialog, opened the program's way on a real folder, in the interface language.
class FileDialogLanguageTest : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { Loc::shared().setLanguage(AppLanguage::vi); }

    // The type column describes each file in the interface language, also after a switch while
    // the dialog is open (the system's language is another).
    void typeColumnFollowsTheLanguage()
    {
        TestEnvironment env;
        QVERIFY(writeFile(env.path("papers/plan.pdf"), "%PDF-1.4\n"));
        QVERIFY(writeFile(env.path("papers/notes.txt"), "notes"));
        Loc::shared().setLanguage(AppLanguage::vi);
        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setViewMode(QFileDialog::Detail);
        setUpFileDialog(&dialog, env.path("papers"));
        dialog.show();
        const auto types = [&dialog] {
            return QStringList{shownCell(dialog, QStringLiteral("plan.pdf"), kTypeColumn),
                               shownCell(dialog, QStringLiteral("notes.txt"), kTypeColumn)};
        };
        // Each type's name shows whole in its column.
        const auto typesFit = [&dialog](const QStringList &names) {
            const auto *view = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
            for (const QString &name : names)
                if (view->fontMetrics().horizontalAdvance(name) > view->columnWidth(kTypeColumn))
                    return false;
            return true;
        };
        const QStringList vietnamese{QStringLiteral("Tài liệu PDF"), QStringLiteral("tài liệu nhập thô")};
        QTRY_COMPARE(types(), vietnamese);
        QVERIFY(typesFit(vietnamese));
        Loc::shared().setLanguage(AppLanguage::en);
        const QStringList english{QStringLiteral("PDF document"), QStringLiteral("plain text document")};
        QCOMPARE(types(), english);
        QVERIFY(typesFit(english));
        QVERIFY(dialog.grab().save(outputFolder() + QStringLiteral("/file-dialog-en.png")));
        Loc::shared().setLanguage(AppLanguage::vi);
        QCOMPARE(types(), vietnamese);
        QVERIFY(dialog.grab().save(outputFolder() + QStringLiteral("/file-dialog-vi.png")));
    }
};

QTEST_MAIN(FileDialogLanguageTest)
#include "tst_FileDialogLanguage.moc"
