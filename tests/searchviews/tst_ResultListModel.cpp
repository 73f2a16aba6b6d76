/*
 * Checks that the result list model turns a new list into row removals, insertions and data
 * changes instead of a reset, and that selection and query reach the rows as roles. Lists are
 * built from short strings of names, given to setRows(), and read back through the model's roles.
 * A log or signal spy is attached after the starting rows are set, so it records just the step
 * under test. In the smaller tests Qt's model tester also watches from before the first rows, to
 * catch signals that do not match the contents.
 */
#include "ResultListModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace qb;

namespace {

// Builds one item per space-separated name, with an id made from the name, so the same name in two
// lists stands for the same row. Empty parts are skipped: without that, "" would give one nameless
// item instead of an empty list.
FileItems rows(const QString &names)
{
    FileItems out;
    for (const QString &name : names.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        FileItem item;
        item.id = QStringLiteral("/f/") + name;
        item.name = name;
        item.folded = name.toLower();
        out << item;
    }
    return out;
}

// The reverse of rows(): the model's names in row order, so that a list can be compared with the
// string it came from.
QString names(const ResultListModel &model)
{
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out << model.index(row).data(ResultListModel::nameRole).toString();
    return out.join(QLatin1Char(' '));
}

// The model's structural signals as text: "-first,last" for removals, "+first,last" for
// inserts, "reset" for resets.
class ChangeLog final : public QObject
{
public:
    // Logging begins with construction, so it is created after the starting rows are set. Both
    // numbers are inclusive and refer to the list as it stands at that step: three rows put into
    // an empty model give "+0,2".
    explicit ChangeLog(ResultListModel &model)
    {
        connect(&model, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex &, int first, int last) {
            log << QStringLiteral("-%1,%2").arg(first).arg(last);
        });
        connect(&model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first, int last) {
            log << QStringLiteral("+%1,%2").arg(first).arg(last);
        });
        connect(&model, &QAbstractItemModel::modelReset, this, [this] { log << QStringLiteral("reset"); });
    }
    QStringList log;
};

} // namespace

class ResultListModelTest : public QObject
{
    Q_OBJECT
private slots:
    // Each new list arrives as the row changes that lead there, never as a reset.
    void rowLevelChanges_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QStringList>("changes");
        QTest::newRow("first rows") << ""
                                    << "a b c" << QStringList{"+0,2"};
        QTest::newRow("listing grows") << "a b"
                                       << "a b c d" << QStringList{"+2,3"};
        // Removals run from the bottom up, so the positions still to come stay valid: "-5,5"
        // leaves a b c d e, "-2,3" leaves a b e, and "-0,0" leaves b e.
        QTest::newRow("filter narrows") << "a b c d e f"
                                        << "b e" << QStringList{"-5,5", "-2,3", "-0,0"};
        // Insertions run from the top down, at final positions: a goes to 0, c and d to 2 and 3, f
        // to 5.
        QTest::newRow("filter widens") << "b e"
                                       << "a b c d e f" << QStringList{"+0,0", "+2,3", "+5,5"};
        QTest::newRow("emptied") << "a b c"
                                 << "" << QStringList{"-0,2"};
        QTest::newRow("same rows") << "a b c"
                                   << "a b c" << QStringList{};
        // The shared a and d stay in place; b and c leave rows 1 to 2 before x and y take them.
        QTest::newRow("middle replaced") << "a b c d"
                                         << "a x y d" << QStringList{"-1,2", "+1,2"};
        // A changed order is not sent as moves: all three rows go and come back.
        QTest::newRow("reordered") << "a b c"
                                   << "c b a" << QStringList{"-0,2", "+0,2"};
    }
    void rowLevelChanges()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QStringList, changes);
        ResultListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setRows(rows(before));
        ChangeLog changeLog(model);
        model.setRows(rows(after));
        QCOMPARE(changeLog.log, changes);
        QCOMPARE(names(model), after);
    }

    // A row both lists hold but shown differently (its folder line) is announced as changed.
    void keptRowWithNewFields()
    {
        ResultListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        FileItems list = rows(QStringLiteral("a b c"));
        model.setRows(list);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // The id stays the same, so the row counts as kept and just its shown text differs.
        list[1].relativeDir = QStringLiteral("~/x");
        model.setRows(list);
        // One signal for row 1; rows 0 and 2 are equal in both lists and stay silent.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed[0][0].toModelIndex().row(), 1);
        QCOMPARE(model.index(1).data(ResultListModel::relativeDirRole).toString(), QStringLiteral("~/x"));
    }

    // The selected row and the query are roles: changing them touches only what they concern.
    void selectionAndQueryRoles()
    {
        ResultListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setRows(rows(QStringLiteral("a b c")));
        model.setSelectedRow(0);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.setSelectedRow(2);
        // Row 0 loses the selection and row 2 gains it, announced in that order; row 1 is not
        // repainted.
        QCOMPARE(changed.size(), 2);
        QCOMPARE(changed[0][0].toModelIndex().row(), 0);
        QCOMPARE(changed[1][0].toModelIndex().row(), 2);
        QVERIFY(model.index(2).data(ResultListModel::isSelectedRole).toBool());
        QVERIFY(!model.index(0).data(ResultListModel::isSelectedRole).toBool());
        model.setSelectedRow(7); // outside the list: nothing selected
        QCOMPARE(model.selectedRow(), -1);
        // Drops what clearing the selection announced, so the next count covers the query alone.
        changed.clear();
        model.setQuery(QStringLiteral("b"));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(model.index(1).data(ResultListModel::queryRole).toString(), QStringLiteral("b"));
        // Rows moving under the selection keep the selected position.
        model.setSelectedRow(1);
        // b moves up to row 0, so the selected position 1 now holds c: the selection does not
        // follow the item.
        model.setRows(rows(QStringLiteral("b c")));
        QCOMPARE(model.selectedRow(), 1);
        QVERIFY(model.index(1).data(ResultListModel::isSelectedRole).toBool());
    }

    // Typing into a 20,000-row folder: each filter step is a few removals, never a reset.
    void largeListNarrows()
    {
        ResultListModel model;
        FileItems all;
        for (int i = 0; i < 20000; ++i) {
            FileItem item;
            item.id = QStringLiteral("/f/%1").arg(i);
            item.name = QString::number(i);
            all << item;
        }
        model.setRows(all);
        ChangeLog changeLog(model);
        FileItems narrowed;
        for (const FileItem &item : all) {
            if (item.name.contains(QLatin1Char('7')))
                narrowed << item;
        }
        model.setRows(narrowed);
        // A reset would make a view drop its state for the whole list.
        QVERIFY(!changeLog.log.contains(QStringLiteral("reset")));
        QCOMPARE(model.rowCount(), narrowed.size());
        // 6,878 of the numbers from 0 to 19,999 contain a 7, and the first of them is 7 itself.
        QCOMPARE(model.index(0).data(ResultListModel::pathRole).toString(), QStringLiteral("/f/7"));
    }
};

// The model is tested without widgets, so a QCoreApplication is enough and no display is needed.
QTEST_GUILESS_MAIN(ResultListModelTest)
#include "tst_ResultListModel.moc"
