/*
 * Tests that a page list model reports edits precisely enough for a view to keep up without
 * rereading everything. RowReplay listens to the model's signals and maintains its own copy of the
 * rows, which is compared with the document after an edit, an undo or a redo. The longest test
 * runs a list of steps forwards, back and forwards again, so later steps depend on the rows left
 * by earlier ones. The other tests pin down which signals a move, a large reordering and a
 * selection change emit, and what the cells return. They work on PDF fixtures written into an
 * environment that is rebuilt for each test.
 */
#include "ManualTime.h"
#include "PDFMergeModel.h"
#include "PdfFixtures.h"
#include "Runtime.h"
#include "SourcePalette.h"
#include "TestEnvironment.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

using namespace qb;
using namespace qb::test;

namespace {

// A row as the page grid would know it: what the model said when the row came in or changed.
QString rowText(const QAbstractItemModel &model, int row)
{
    const QModelIndex index = model.index(row, 0);
    // The fields and their order must match slotText, because the two strings are compared as a
    // whole.
    return QStringList{index.data(PDFPageListModel::IdRole).toUuid().toString(),
                       index.data(PDFPageListModel::SourceIdRole).toUuid().toString(),
                       index.data(PDFPageListModel::PageIndexRole).toString(),
                       index.data(PDFPageListModel::RotationRole).toString(),
                       index.data(PDFPageListModel::SelectedRole).toString()}
        .join(' ');
}

// Builds the same text from the document instead of the model. The flag is spelled "true" or
// "false" because that is what QVariant::toString gives for a bool in rowText.
QString slotText(const MergePage &page, bool selected)
{
    return QStringList{page.id.toString(), page.sourceID.toString(), QString::number(page.pageIndex),
                       QString::number(page.rotation), selected ? "true" : "false"}
        .join(' ');
}

// Replays a model's row signals on a copy of its rows, reading a row only when a signal says it
// came in or changed, and keeps a persistent index on every row. After an edit both must match
// the document: a change the signals leave out or place wrongly shows up as a difference.
class RowReplay final : public QObject
{
public:
    // Takes the rows present now as its starting point, so it can be attached to a filled model.
    // The model is held by reference and must outlive the replay; the connections end with the
    // replay, which is their context object.
    explicit RowReplay(QAbstractItemModel &model)
        : m_model(model)
    {
        for (int row = 0; row < model.rowCount(); ++row)
            m_rows.append(rowText(model, row));
        connect(&model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first, int last) {
            // Going upwards puts each new row straight at its final place: for first 2 and last 3,
            // row 2 goes in before row 3 is placed behind it.
            for (int row = first; row <= last; ++row)
                m_rows.insert(row, rowText(m_model, row));
        });
        connect(&model, &QAbstractItemModel::rowsRemoved, this,
                [this](const QModelIndex &, int first, int last) { m_rows.remove(first, last - first + 1); });
        connect(&model, &QAbstractItemModel::rowsMoved, this,
                [this](const QModelIndex &, int first, int last, const QModelIndex &, int to) {
                    // A move carries the old text along without rereading it, so a move that also
                    // altered a page's data without dataChanged would show up as a difference.
                    const QStringList block = m_rows.mid(first, last - first + 1);
                    m_rows.remove(first, block.size());
                    // Qt counts the destination in rows as they were before the move, but the
                    // block has already been taken out here. Moving row 3 of five to the end gives
                    // to = 5 and at = 5 - 1 = 4; moving it to the front gives to = 0, which needs
                    // no correction.
                    const int at = to > first ? to - int(block.size()) : to;
                    for (int k = 0; k < block.size(); ++k)
                        m_rows.insert(at + k, block[k]);
                });
        connect(&model, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex &top, const QModelIndex &bottom) {
                    // The whole row is reread whichever roles the signal lists.
                    for (int row = top.row(); row <= bottom.row(); ++row)
                        m_rows[row] = rowText(m_model, row);
                });
        connect(&model, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] {
            m_beforeLayout.clear();
            // A layout change doesn't say which row went where, so each old text is tied to a
            // persistent index that the model has to update before layoutChanged.
            for (int row = 0; row < m_rows.size(); ++row)
                m_beforeLayout.append({QPersistentModelIndex(m_model.index(row, 0)), m_rows[row]});
        });
        connect(&model, &QAbstractItemModel::layoutChanged, this, [this] {
            // Each text is written to the row its index now reports. This needs a pure reordering:
            // the row count must stay the same and no index may become invalid, or index.row()
            // would be -1.
            for (const auto &[index, text] : std::as_const(m_beforeLayout))
                m_rows[index.row()] = text;
        });
        connect(&model, &QAbstractItemModel::modelReset, this, [this] {
            m_rows.clear();
            for (int row = 0; row < m_model.rowCount(); ++row)
                m_rows.append(rowText(m_model, row));
        });
    }

    // Empty when the replayed rows and the followed indexes agree with the model's document.
    QString differences(const PDFMergeModel &merge) const
    {
        QStringList expected;
        const QList<MergePage> &pages = merge.document().pages();
        for (const MergePage &p : pages)
            expected.append(slotText(p, merge.selection().contains(p.id)));
        // Comparing the lists in order catches a wrong position, a stale value and a missing or
        // extra row alike.
        if (m_rows != expected)
            return QStringLiteral("rows:\n  %1\nexpected:\n  %2").arg(m_rows.join("\n  "), expected.join("\n  "));
        for (const auto &[id, index] : m_followed) {
            const int row = merge.pageList().rowOf(id);
            // An invalid index counts as -1 and so agrees only when rowOf finds no such page. A
            // page that was removed and inserted again instead of moved fails here, since its
            // index has died while the page is still in the list.
            if ((index.isValid() ? index.row() : -1) != row)
                return QStringLiteral("the index of %1 is at %2, the page at %3")
                    .arg(id.toString())
                    .arg(index.row())
                    .arg(row);
        }
        return {};
    }

    // Puts a persistent index on every row as it is now.
    void follow()
    {
        // Until this has been called the list is empty and differences compares the rows only.
        m_followed.clear();
        for (int row = 0; row < m_model.rowCount(); ++row)
            m_followed.append({m_model.index(row, 0).data(PDFPageListModel::IdRole).toUuid(),
                               QPersistentModelIndex(m_model.index(row, 0))});
    }

private:
    QAbstractItemModel &m_model;
    QStringList m_rows;
    // Filled when a layout change is announced and read when it is done.
    QList<std::pair<QPersistentModelIndex, QString>> m_beforeLayout;
    // Page ids with the indexes that should still point at them after the next edit.
    QList<std::pair<QUuid, QPersistentModelIndex>> m_followed;
};

// One named edit. It has to leave exactly one undo entry, however many clicks it makes, because
// the test undoes once per step and then expects nothing to be left.
struct Step {
    const char *name;
    std::function<void()> run;
};

} // namespace

// Qt Test calls init before and cleanup after each private slot that is a test, so no test sees
// another's files or clock.
class PDFPageListModelTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_env = std::make_unique<TestEnvironment>();
        m_time = std::make_unique<test::ManualTime>();
    }
    void cleanup()
    {
        // Torn down in the reverse order of init.
        m_time.reset();
        m_env.reset();
    }

    // Every edit, then every undo, then every redo, under the model tester and a replay of the
    // row signals that must end where the document is.
    void rowSignalsFollowEveryEditUndoAndRedo()
    {
        PDFMergeModel model;
        // Fatal mode aborts the run as soon as the model breaks the item model contract, even in
        // the middle of a step.
        QAbstractItemModelTester tester(&model.pageList(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        RowReplay replay(model.pageList());
        const QString a = file("a.pdf", 6), b = file("b.pdf", 3);
        // Looks the id up when a step runs, so row numbers in the steps mean rows at that moment,
        // not at the start.
        auto page = [&](int row) { return model.document().pages()[row].id; };
        auto click = [&](int row, ClickModifiers modifiers = {}) { model.clickPage(page(row), modifiers); };
        const QList<Step> steps{
            {"add a file", [&] { model.addURLs({a}); }},
            {"add another", [&] { model.addURLs({b}); }},
            {"rotate two",
             [&] {
                 // The plain click starts a new selection and the command click adds row 3 to it.
                 click(1);
                 click(3, ClickModifier::command);
                 model.rotatePages(90);
             }},
            {"duplicate them", [&] { model.duplicatePages(); }},
            {"delete the copies", [&] { model.deletePages(); }},
            {"blank page",
             [&] {
                 click(2);
                 model.insertBlankPage();
             }},
            {"reverse a range",
             [&] {
                 click(1);
                 click(6, ClickModifier::shift);
                 model.reverseOrder();
             }},
            {"move to the end",
             [&] {
                 click(0);
                 click(4, ClickModifier::command);
                 model.moveSelected(false);
             }},
            {"move to the start",
             [&] {
                 // Row 9 exists only because the list holds ten pages by now: 6 and 3 from the
                 // files plus the blank one.
                 click(8);
                 click(9, ClickModifier::shift);
                 model.moveSelected(true);
             }},
            {"drag one",
             [&] {
                 model.setDraggingID(page(7));
                 model.moveDraggedPages(page(2));
             }},
            {"drag to the end",
             [&] {
                 // With no target page the dragged page goes to the end.
                 model.setDraggingID(page(0));
                 model.moveDraggedPages();
             }},
            {"move a source", [&] { model.document().moveSources({1}, 0); }},
            {"sort sources", [&] { model.document().sortSourcesByName(); }},
            {"append a source again", [&] { model.document().appendAllPages(model.document().sources()[1].id); }},
            {"remove a source", [&] { model.document().removeSource(model.document().sources()[0].id); }},
            {"clear", [&] { model.clearAll(); }},
        };
        // Empty when the rows are right; then follows the rows for the next step.
        auto check = [&](const QString &what) {
            // The comparison has to come before follow, which replaces the indexes that were
            // watching this step. The result is returned as text because QVERIFY2 leaves only the
            // function it stands in, which would be this lambda.
            const QString differences = replay.differences(model);
            replay.follow();
            return differences.isEmpty() ? QString() : what + ": " + differences;
        };
        for (const Step &step : steps) {
            step.run();
            const QString failure = check(step.name);
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
        }
        // The last step clears the document, so undoing starts from an empty list and has to bring
        // all its pages back.
        QCOMPARE(model.pageList().rowCount(), 0);
        // Undo goes through the steps backwards so that a failure names the edit being undone.
        for (auto it = steps.crbegin(); it != steps.crend(); ++it) {
            QVERIFY(model.document().canUndo());
            model.document().undo();
            const QString failure = check(QStringLiteral("undo ") + it->name);
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
        }
        QVERIFY(!model.document().canUndo());
        // Only the names are used here; the edits come from the redo history, not from running the
        // steps again.
        for (const Step &step : steps) {
            model.document().redo();
            const QString failure = check(QStringLiteral("redo ") + step.name);
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
        }
        QVERIFY(!model.document().canRedo());
    }

    void moveIsRowsMovedNotReset()
    {
        PDFMergeModel model;
        model.addURLs({file("a.pdf", 5)});
        PDFPageListModel &list = model.pageList();
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::Fatal);
        QSignalSpy moved(&list, &QAbstractItemModel::rowsMoved);
        QSignalSpy reset(&list, &QAbstractItemModel::modelReset);
        QSignalSpy layout(&list, &QAbstractItemModel::layoutChanged);
        QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&list, &QAbstractItemModel::rowsRemoved);
        const QUuid d = model.document().pages()[3].id;
        // A persistent index stays on its page through moves but would be invalidated by a removal
        // or a reset.
        const QPersistentModelIndex followed = list.index(3);

        model.clickPage(d, {});
        model.moveSelected(true);
        QCOMPARE(moved.count(), 1);
        // The arguments of rowsMoved are source parent, first, last, destination parent and
        // destination row, hence positions 1, 2 and 4.
        QCOMPARE(moved[0][1].toInt(), 3); // first
        QCOMPARE(moved[0][2].toInt(), 3); // last
        QCOMPARE(moved[0][4].toInt(), 0); // before row 0
        QCOMPARE(followed.row(), 0);

        // Undoing a move must itself be announced as a move, which takes the count to two.
        model.document().undo();
        QCOMPARE(moved.count(), 2);
        QCOMPARE(followed.row(), 3);
        model.setDraggingID(d);
        model.moveDraggedPages();
        QCOMPARE(moved.count(), 3);
        // The page goes from row 3 to row 4, the last of five.
        QCOMPARE(followed.row(), 4);
        // Counts can't be negative, so a sum of zero means none of these signals came during the
        // three moves.
        QCOMPARE(reset.count() + layout.count() + inserted.count() + removed.count(), 0);
    }

    // A reordering that would take many moves is one layout change; indexes still follow.
    void manyMovesBecomeOneLayoutChange()
    {
        PDFMergeModel model;
        model.addURLs({file("a.pdf", 5)});
        // Each pass doubles the list: 5, 10, 20, 40, 80, 160.
        for (int i = 0; i < 5; ++i) { // 160 slots
            model.selection().selectAll();
            model.duplicatePages();
        }
        // Emptied so that the reversal isn't confined to pages still selected from the
        // duplicating.
        model.selection().set({});
        PDFPageListModel &list = model.pageList();
        QCOMPARE(list.rowCount(), 160);
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::Fatal);
        RowReplay replay(list);
        replay.follow();
        QSignalSpy moved(&list, &QAbstractItemModel::rowsMoved);
        QSignalSpy layout(&list, &QAbstractItemModel::layoutChanged);
        model.reverseOrder();
        QCOMPARE(moved.count(), 0);
        QCOMPARE(layout.count(), 1);
        QVERIFY2(replay.differences(model).isEmpty(), qPrintable(replay.differences(model)));
        model.document().undo();
        // The undo reorders as many rows and is one layout change too.
        QCOMPARE(layout.count(), 2);
        QVERIFY2(replay.differences(model).isEmpty(), qPrintable(replay.differences(model)));

        // A few blocks stay moves.
        model.selection().set({model.document().pages()[10].id, model.document().pages()[100].id});
        model.moveSelected(true);
        // Rows 10 and 100 are not neighbours, so they move as two blocks with a signal each, while
        // the layout count stays at the 2 reached above.
        QCOMPARE(moved.count(), 2);
        QCOMPARE(layout.count(), 2);
    }

    void cellRoles()
    {
        PDFMergeModel model;
        model.addURLs({file("Báo cáo.v2.pdf", 2)});
        model.rotatePages(270, {{model.document().pages()[1].id}});
        // The blank page goes in after the selected one, so selecting row 1 puts it at row 2.
        model.clickPage(model.document().pages()[1].id, {});
        model.insertBlankPage();
        PDFPageListModel &list = model.pageList();
        // A copy rather than a reference, since the page list changes further down.
        const MergePage second = model.document().pages()[1];
        const QModelIndex page = list.index(1), blank = list.index(2);

        // Only the last suffix is dropped from the file name, so ".v2" stays. The label counts
        // pages from 1: page index 1 reads as "tr. 2".
        QCOMPARE(page.data().toString(), QStringLiteral("Báo cáo.v2 · tr. 2"));
        QCOMPARE(page.data(PDFPageListModel::IdRole).toUuid(), second.id);
        QCOMPARE(page.data(PDFPageListModel::SourceIdRole).toUuid(), model.document().sources()[0].id);
        QCOMPARE(page.data(PDFPageListModel::PageIndexRole).toInt(), 1);
        // The number is the row plus one, whichever file the page came from; the blank page below
        // is therefore number 3.
        QCOMPARE(page.data(PDFPageListModel::NumberRole).toInt(), 2);
        QCOMPARE(page.data(PDFPageListModel::RotationRole).toInt(), 270);
        QCOMPARE(page.data(PDFPageListModel::BlankRole).toBool(), false);
        QCOMPARE(page.data(PDFPageListModel::SelectedRole).toBool(), false); // the blank page took it
        QCOMPARE(page.data(PDFPageListModel::ThumbnailKeyRole).toString(), thumbnailKey(second));
        QCOMPARE(page.data(PDFPageListModel::SourceColorRole).value<QColor>(), sourceColor(0));

        QCOMPARE(blank.data().toString(), QStringLiteral("Trang trắng"));
        QCOMPARE(blank.data(PDFPageListModel::NumberRole).toInt(), 3);
        QCOMPARE(blank.data(PDFPageListModel::BlankRole).toBool(), true);
        QCOMPARE(blank.data(PDFPageListModel::SelectedRole).toBool(), true);
        QVERIFY(blank.data(PDFPageListModel::ThumbnailKeyRole).toString().isEmpty());
        // A blank page has a fixed colour of its own instead of one from sourceColor.
        QCOMPARE(blank.data(PDFPageListModel::SourceColorRole).value<QColor>(), QColor(142, 142, 147));

        // A duplicate shares the thumbnail and the label, not the number.
        model.duplicatePages({{second.id}});
        // The copy lands right after its original, pushing the blank page to row 3. The plain
        // index in page is still usable because row 1 didn't shift; blank would now point at the
        // copy.
        QCOMPARE(list.index(2).data(PDFPageListModel::ThumbnailKeyRole), page.data(PDFPageListModel::ThumbnailKeyRole));
        QCOMPARE(list.index(2).data(), page.data());
        QCOMPARE(list.index(2).data(PDFPageListModel::NumberRole).toInt(), 3);
        QVERIFY(list.roleNames().values().contains("thumbnailKey"));
    }

    // A selection change touches only the rows that joined or left it, and only their flag.
    void selectionChangesOnlyItsRows()
    {
        PDFMergeModel model;
        model.addURLs({file("a.pdf", 4)});
        PDFPageListModel &list = model.pageList();
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::Fatal);
        // Done before the spy exists, so that the first selection isn't counted.
        model.clickPage(model.document().pages()[0].id, {});
        QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
        model.clickPage(model.document().pages()[2].id, {});
        // Row 0 leaves the selection and row 2 joins it.
        QCOMPARE(changed.count(), 2);
        for (int k = 0; k < 2; ++k) {
            // The signals are expected in row order, 0 and then 2, each spanning a single row. One
            // signal covering 0 to 2 would also touch row 1.
            QCOMPARE(changed[k][0].toModelIndex().row(), k * 2);
            QCOMPARE(changed[k][1].toModelIndex().row(), k * 2);
            QCOMPARE(changed[k][2].value<QList<int>>(), QList<int>{PDFPageListModel::SelectedRole});
        }
        QVERIFY(list.index(2).data(PDFPageListModel::SelectedRole).toBool());
        QVERIFY(!list.index(0).data(PDFPageListModel::SelectedRole).toBool());
    }

private:
    // Writes a fixture of letter-size pages into the test's own environment, so it can be called
    // only between init and cleanup.
    QString file(const QString &relative, int pages)
    {
        const QString path = m_env->path(relative);
        // baseName stops at the first dot, so "Báo cáo.v2.pdf" passes "Báo cáo" here, which
        // differs from the label cellRoles expects. A failed write aborts the run, as no test
        // could go on without its file.
        if (!writePdf(path, QList<QSizeF>(pages, letter), QFileInfo(path).baseName()))
            qFatal("cannot write a fixture");
        return path;
    }

    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<test::ManualTime> m_time;
};

// The moc include below is needed because the Q_OBJECT class is defined in a source file, not in a
// header.
QTEST_MAIN(PDFPageListModelTest)
#include "tst_PDFPageListModel.moc"
