/*
 * Exercises the password dialog directly and through promptArchivePassword, the blocking call
 * behind which installPasswordPromptDialog puts the dialog. Texts, buttons and warning state are
 * read from dialogs built in place. For the blocking path, a timer is armed first and plays the
 * user once the modal dialog is up, on the main thread or for a request from a worker. The
 * installed asker is process-wide state, so tests clear it after use.
 */
#include "ArchivePasswordPrompt.h"
#include "Loc.h"
#include "PasswordPromptDialog.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QtConcurrent>

using namespace qb;

namespace {

// Answers the next modal dialog once it is up: types `text`, then presses a button or closes.
void answerNextDialog(const QString &text, const QString &how)
{
    // A zero timer fires from the event loop, which the modal dialog keeps running. It must be
    // armed before the prompt, because the prompt does not return until the dialog has been
    // answered.
    QTimer::singleShot(0, [text, how] {
        auto *dialog = qobject_cast<PasswordPromptDialog *>(QApplication::activeModalWidget());
        // With no dialog up yet, the timer arms itself again and keeps polling. A request from a
        // worker needs this, since its dialog appears some time later.
        if (!dialog) {
            answerNextDialog(text, how);
            return;
        }
        dialog->passwordField()->insert(text); // key clicks carry ASCII only
        if (how == "extract")
            dialog->extractButton()->click();
        else if (how == "cancel")
            dialog->cancelButton()->click();
        else if (how == "return")
            QTest::keyClick(dialog->passwordField(), Qt::Key_Return);
        else
            dialog->close();
    });
}

} // namespace

class PasswordPromptDialogTest : public QObject
{
    Q_OBJECT
private slots:
    void firstRequest()
    {
        test::TestEnvironment env;
        PasswordPromptDialog dialog("Ảnh.7z", false);
        dialog.show();
        QCOMPARE(dialog.messageText(), QStringLiteral("File nén có mật khẩu"));
        QCOMPARE(dialog.informativeText(), QStringLiteral("Nhập mật khẩu để giải nén “Ảnh.7z”."));
        QVERIFY(!dialog.isWarning());
        QCOMPARE(dialog.extractButton()->text(), QStringLiteral("Giải nén"));
        QCOMPARE(dialog.cancelButton()->text(), QStringLiteral("Huỷ"));
        QVERIFY(dialog.extractButton()->isDefault());
        QCOMPARE(dialog.passwordField()->echoMode(), QLineEdit::Password);
        QCOMPARE(dialog.passwordField()->placeholderText(), QStringLiteral("Mật khẩu"));
        QCOMPARE(dialog.passwordField()->size(), QSize(260, 24));
        QVERIFY(dialog.grab().save(test::outputFolder() + "/password-prompt.png"));
    }

    void afterARejectedPassword()
    {
        test::TestEnvironment env;
        PasswordPromptDialog dialog("x.zip", true);
        QCOMPARE(dialog.messageText(), QStringLiteral("Mật khẩu không đúng"));
        QVERIFY(dialog.isWarning());
        QVERIFY(dialog.grab().save(test::outputFolder() + "/password-prompt-wrong.png"));
    }

    void englishButtons()
    {
        test::TestEnvironment env;
        // The language is shared by the whole process. It is set before the dialog is built and
        // put back to Vietnamese at the end, as the other tests expect Vietnamese texts.
        Loc::shared().setLanguage(AppLanguage::en);
        PasswordPromptDialog dialog("x.zip", false);
        QCOMPARE(dialog.extractButton()->text(), QStringLiteral("Extract"));
        QCOMPARE(dialog.cancelButton()->text(), QStringLiteral("Cancel"));
        QCOMPARE(dialog.passwordField()->placeholderText(), QStringLiteral("Password"));
        QVERIFY(dialog.informativeText().contains("“x.zip”"));
        Loc::shared().setLanguage(AppLanguage::vi);
    }

    void answers_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("answered");
        QTest::newRow("extract") << "bí mật"
                                 << "extract" << true;
        QTest::newRow("return key confirms") << "abc"
                                             << "return" << true;
        // Confirming an empty field gives an optional holding an empty string, while cancelling or
        // closing gives an empty optional. Callers can thus tell the two apart.
        QTest::newRow("empty entry is an empty answer") << ""
                                                        << "extract" << true;
        QTest::newRow("cancel") << "abc"
                                << "cancel" << false;
        QTest::newRow("closed") << "abc"
                                << "close" << false;
    }
    void answers()
    {
        QFETCH(QString, typed);
        QFETCH(QString, how);
        QFETCH(bool, answered);
        test::TestEnvironment env;
        installPasswordPromptDialog();
        answerNextDialog(typed, how);
        const std::optional<QString> answer = promptArchivePassword("x.7z", false);
        // Clearing the asker right after the call, ahead of the checks, keeps a failed check from
        // leaving it installed for the next test.
        setArchivePasswordAsker({});
        QCOMPARE(answer.has_value(), answered);
        if (answered)
            QCOMPARE(*answer, typed);
    }

    void askedFromAWorker()
    {
        test::TestEnvironment env;
        installPasswordPromptDialog();
        answerNextDialog("từ luồng khác", "extract");
        QFuture<std::optional<QString>> asked = QtConcurrent::run([] { return promptArchivePassword("y.rar", true); });
        // QTRY_VERIFY keeps processing events on this thread, where the dialog is shown and the
        // timer fires. Waiting with result() instead would block both, and the worker would never
        // get its answer.
        QTRY_VERIFY(asked.isFinished());
        setArchivePasswordAsker({});
        QCOMPARE(asked.result(), std::optional<QString>(QStringLiteral("từ luồng khác")));
    }

    void noAskerMeansCancelled()
    {
        // Without an asker the call returns an empty optional at once, the same answer as a
        // cancelled dialog.
        setArchivePasswordAsker({});
        QVERIFY(!promptArchivePassword("z.zip", false));
    }
};

// Widgets need a QApplication, so this test uses QTEST_MAIN and not the guiless variant.
QTEST_MAIN(PasswordPromptDialogTest)
#include "tst_PasswordPromptDialog.moc"
