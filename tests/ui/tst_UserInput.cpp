/*
 * Checks that click() presses a button only where a real pointer could and reports whether it did.
 * Each data row names one obstacle; the test nests a button in a holder, a column and a scroll
 * area, applies that obstacle, then compares both the returned value and the number of clicked
 * signals with the expected outcome.
 */
#include "UserInput.h"

#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace qb::test;

// The test pointer refuses what a user could not reach, and reaches the rest through the window.
class UserInputTest : public QObject
{
    Q_OBJECT
private slots:
    void reachesOnlyWhatTheUserCan_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<bool>("reached");
        QTest::newRow("nothing in the way") << "" << true;
        QTest::newRow("covered by a sibling") << "covered" << false;
        QTest::newRow("parent transparent to the mouse") << "transparent" << false;
        QTest::newRow("hidden") << "hidden" << false;
        QTest::newRow("disabled") << "disabled" << false;
        QTest::newRow("scrolled away: scrolled to first") << "scrolled" << true;
    }
    void reachesOnlyWhatTheUserCan()
    {
        QFETCH(QString, obstacle);
        QFETCH(bool, reached);
        QWidget window;
        window.resize(300, 200);
        auto *scroll = new QScrollArea(&window);
        scroll->setGeometry(0, 0, 300, 200);
        auto *column = new QWidget;
        column->setFixedSize(280, obstacle == "scrolled" ? 1000 : 180);
        auto *holder = new QWidget(column);
        // At 900 the button spans y 910 to 940 of the column, far below the 200 high window.
        holder->setGeometry(0, obstacle == "scrolled" ? 900 : 20, 280, 60);
        auto *button = new QPushButton(QStringLiteral("Go"), holder);
        button->setGeometry(10, 10, 100, 30);
        scroll->setWidget(column);
        if (obstacle == "covered") {
            // Created after the holder, so it stacks above it; its y range 0 to 120 covers the
            // button's 30 to 60.
            auto *cover = new QWidget(column);
            cover->setGeometry(0, 0, 280, 120);
        }
        if (obstacle == "transparent")
            holder->setAttribute(Qt::WA_TransparentForMouseEvents);
        if (obstacle == "disabled")
            button->setEnabled(false);
        QVERIFY(showWindow(&window));
        if (obstacle == "hidden")
            button->hide();
        QSignalSpy clicked(button, &QPushButton::clicked);
        // An expected message that never arrives fails the test, so a refused click must also
        // warn, naming the button.
        if (!reached)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("QPushButton \\(Go\\)")));
        QCOMPARE(click(button), reached);
        QCOMPARE(clicked.size(), reached ? 1 : 0);
    }
};

QTEST_MAIN(UserInputTest)
#include "tst_UserInput.moc"
