/*
 * Drives the real form of the compression dialog with clicks and keys, and checks that it and its
 * model stay in step. User input must reach the model, and changes made in the model, or a tool
 * installed while the form is open, must show in the widgets. Each test calls open() first, which
 * builds a fixture, a model and a view on top of one another; cleanup() takes them down in
 * reverse. Widgets are found by object name, so renaming one in the form breaks the tests that use
 * it. Some tests also save pictures of the form.
 */
#include "CompressDialogModel.h"
#include "CompressDialogView.h"
#include "CompressFixture.h"
#include "FormatCell.h"
#include "UserInput.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

using namespace qb;
using namespace qb::test;

namespace {

// Finds a widget by type and object name. A missing one ends the whole run with its name, so
// callers can use the result without a null check.
template<typename T> T *child(QWidget *view, const char *name)
{
    T *found = view->findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

// Asks whether the widget would be visible if the view were, so the answer does not depend on the
// window being on screen. A widget scrolled out of sight still counts as shown.
bool shown(QWidget *view, QWidget *widget)
{
    return widget->isVisibleTo(view);
}

QString text(QWidget *view, const char *name)
{
    return child<QLabel>(view, name)->text();
}

// The window as it opens, and the whole scrolling column of cards.
void savePng(QWidget *view, const QString &name)
{
    QCoreApplication::processEvents(); // layouts follow the last change
    // Twice the pixels with a device pixel ratio of 2 keeps the layout size and doubles the
    // sharpness: 580 × 640 is drawn into 1160 × 1280 pixels.
    QImage image(view->size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    // A new QImage holds undefined pixels, so it is filled before anything is drawn on it.
    image.fill(Qt::white);
    view->render(&image);
    const QString base = test::outputFolder() + QStringLiteral("/compress-dialog-") + name;
    // QVERIFY returns from this helper only; the test is marked as failed but its later lines
    // still run.
    QVERIFY(image.save(base + QStringLiteral(".png")));
    // The scroll area's inner widget has its full height, so rendering it directly also catches
    // the cards that the window cuts off.
    QWidget *cards = view->findChild<QScrollArea *>(QStringLiteral("body"))->widget();
    QImage column(cards->size() * 2, QImage::Format_ARGB32_Premultiplied);
    column.setDevicePixelRatio(2);
    column.fill(QColor(0xf4, 0xf1, 0xf8));
    cards->render(&column);
    QVERIFY(column.save(base + QStringLiteral("-cards.png")));
}

} // namespace

class CompressDialogViewTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<test::CompressFixture> m_fixture;
    std::unique_ptr<CompressDialogModel> m_model;
    // Declared last and so destroyed first, as the view refers to the model and to the fixture's
    // engines.
    std::unique_ptr<CompressDialogView> m_view;
    // Counts the calls of the view's cancel callback, as m_confirmed does for the confirm
    // callback, so a test can see that a key fired once or not at all.
    int m_cancelled = 0;
    int m_confirmed = 0;

    // Creates the items on disk, then the model, then the view, as each needs the one before. A
    // trailing "/" makes a folder. Call it once per test: a second call would replace the fixture
    // while the old model and view still refer to it.
    void open(const QStringList &items, const QStringList &tools = {})
    {
        m_fixture = std::make_unique<test::CompressFixture>(tools);
        QStringList paths;
        for (const QString &item : items) {
            paths.append(m_fixture->path(item));
            if (item.endsWith('/'))
                QDir().mkpath(paths.last());
            else
                QVERIFY(test::writeFile(paths.last(), "x"));
        }
        m_model
            = std::make_unique<CompressDialogModel>(paths, std::nullopt, m_fixture->settings(), m_fixture->engines());
        m_view = std::make_unique<CompressDialogView>(
            *m_model, m_fixture->engines(), [this] { ++m_cancelled; }, [this] { ++m_confirmed; });
        m_view->show();
    }
    QWidget *view() const { return m_view.get(); }
    // The cells are named after the raw format, so "tar.gz" finds "format-tar.gz".
    FormatCell *cell(const char *raw) const
    {
        return child<FormatCell>(view(), (QByteArray("format-") + raw).constData());
    }

private slots:
    void init()
    {
        m_cancelled = 0;
        m_confirmed = 0;
    }
    // Qt Test runs this after each test, also a failed one. The order is the reverse of open(), so
    // nothing outlives what it refers to.
    void cleanup()
    {
        m_view.reset();
        m_model.reset();
        m_fixture.reset();
    }

    // Walks through the form for zip with 7-Zip installed: the opening state, an incomplete
    // password, a complete one, then both keys that close the dialog.
    void zipState()
    {
        open({"Tài liệu/Báo cáo.docx"}, {"7zz"});
        QCOMPARE(view()->size(), QSize(580, 640));
        QCOMPARE(text(view(), "itemCount"), QStringLiteral("1 mục được chọn"));
        QCOMPARE(child<QLineEdit>(view(), "nameField")->text(), QStringLiteral("Báo cáo"));
        QCOMPARE(text(view(), "suffix"), QStringLiteral(".zip"));
        QVERIFY(cell("zip")->isSelected());
        QVERIFY(!shown(view(), child<QLabel>(view(), "installLine")));
        QCOMPARE(text(view(), "methodCaption"), QStringLiteral("Cân bằng giữa tốc độ và dung lượng"));
        QVERIFY(!child<QWidget>(view(), "splitValue")->isEnabled());
        // The checkbox lies in the scrolling column, so it is brought into view before the click.
        QVERIFY(scrollTo(child<QCheckBox>(view(), "passwordOn")));
        QVERIFY(click(child<QCheckBox>(view(), "passwordOn")));
        QVERIFY(shown(view(), child<QLineEdit>(view(), "password")));
        QCOMPARE(child<QLineEdit>(view(), "password")->echoMode(), QLineEdit::Password);
        QCOMPARE(text(view(), "strength"), QStringLiteral("Mã hoá AES-256"));
        // zip cannot hide the names of its files, so this choice is not offered although the model
        // keeps its value.
        QVERIFY(!shown(view(), child<QCheckBox>(view(), "encryptNames")));
        QCOMPARE(text(view(), "validation"), QStringLiteral("Hãy nhập mật khẩu"));
        QVERIFY(!child<QPushButton>(view(), "compress")->isEnabled());
        QTest::keyClicks(child<QLineEdit>(view(), "password"), "pw1");
        QTest::keyClicks(child<QLineEdit>(view(), "confirm"), "pw1");
        QCOMPARE(m_model->password(), QStringLiteral("pw1"));
        QVERIFY(child<QPushButton>(view(), "compress")->isEnabled());
        QVERIFY(!shown(view(), child<QWidget>(view(), "validation")));
        QVERIFY(click(child<QPushButton>(view(), "showPassword")));
        // One button reveals both fields; the repeat is checked here.
        QCOMPARE(child<QLineEdit>(view(), "confirm")->echoMode(), QLineEdit::Normal);
        QCOMPARE(child<QPushButton>(view(), "showPassword")->toolTip(), QStringLiteral("Ẩn mật khẩu"));
        savePng(view(), "zip");
        // Return confirms from within a text field too. It works now because the form has become
        // valid; formatWithoutItsTool() shows the opposite case.
        QTest::keyClick(child<QLineEdit>(view(), "nameField"), Qt::Key_Return);
        QCOMPARE(m_confirmed, 1);
        QTest::keyClick(view(), Qt::Key_Escape);
        QCOMPARE(m_cancelled, 1);
    }

    void zipWithoutSevenZipWarnsOfZipCrypto()
    {
        open({"a.txt"});
        // Set on the model and not by a click, so the line must come from the view following the
        // model.
        m_model->setPasswordOn(true);
        QCOMPARE(
            text(view(), "strength"),
            QStringLiteral("ZIP đang dùng mã hoá ZipCrypto (yếu). Cài 7-Zip để dùng AES-256: sudo apt install 7zip"));
        // The encryption of zip depends on the tool, so the warning must give way as soon as 7-Zip
        // appears, without another change to the form.
        m_fixture->install("7zz");
        QCOMPARE(text(view(), "strength"), QStringLiteral("Mã hoá AES-256"));
    }

    void formatWithoutItsTool()
    {
        open({"a.txt"});
        FormatCell *zst = cell("tar.zst");
        QVERIFY(!zst->isAvailable());
        QCOMPARE(zst->toolTip(), QStringLiteral("Cần cài thêm công cụ: sudo apt install zstd"));
        QCOMPARE(cell("zip")->toolTip(), QStringLiteral("ZIP"));
        // An unavailable format can still be selected; that is how the user gets to see which
        // package it needs.
        QVERIFY(click(zst));
        QCOMPARE(m_model->format(), ArchiveFormat::tarZst);
        QVERIFY(zst->isSelected());
        QCOMPARE(text(view(), "suffix"), QStringLiteral(".tar.zst"));
        QVERIFY(shown(view(), child<QLabel>(view(), "installLine")));
        QCOMPARE(text(view(), "installLine"), QStringLiteral("Cần cài thêm công cụ: sudo apt install zstd"));
        QCOMPARE(text(view(), "validation"),
                 QStringLiteral("Định dạng này chưa dùng được – hãy cài công cụ tương ứng"));
        QVERIFY(!child<QPushButton>(view(), "compress")->isEnabled());
        // A disabled button alone does not stop the Return key, so the shortcut must respect the
        // message too.
        QTest::keyClick(view(), Qt::Key_Return);
        QCOMPARE(m_confirmed, 0);
        savePng(view(), "format-without-tool");
        m_fixture->install("zstd"); // detected while open: the form follows
        QVERIFY(zst->isAvailable());
        QVERIFY(child<QPushButton>(view(), "compress")->isEnabled());
    }

    void unavailableFormats()
    {
        open({"a.txt", "b/"});
        QCOMPARE(text(view(), "itemCount"), QStringLiteral("2 mục được chọn"));
        // No tools are installed in this fixture, so these two lists set the formats that need
        // one, or cannot be used here, apart from those that work without.
        for (const char *raw : {"7z", "rar", "tar.zst", "tar.br", "tar.lrz", "aar", "wim", "dmg"})
            QVERIFY2(!cell(raw)->isAvailable(), raw);
        for (const char *raw : {"zip", "tar", "tar.gz", "tar.bz2", "tar.xz", "tar.lz", "iso"})
            QVERIFY2(cell(raw)->isAvailable(), raw);
        m_model->setSplitOn(true);
        QVERIFY(click(cell("dmg")));
        QVERIFY(!child<QCheckBox>(view(), "splitOn")->isEnabled());
        QVERIFY(child<QCheckBox>(view(), "splitOn")->isChecked()); // kept, ignored
        QVERIFY(!child<QWidget>(view(), "splitValue")->isEnabled());
        QVERIFY(shown(view(), child<QLabel>(view(), "dmgNote")));
        // dmg shows its own note instead, since there is no install command to offer.
        QCOMPARE(text(view(), "installLine"), QString());
        savePng(view(), "unavailable-formats");
    }

    // Switching formats hides the password fields but must not clear them: what was typed for zip
    // is there again after a visit to tar.gz.
    void passwordFollowsTheFormat()
    {
        open({"a.txt"}, {"7zz"});
        m_model->setPasswordOn(true);
        QTest::keyClicks(child<QLineEdit>(view(), "password"), "pw");
        QVERIFY(click(cell("tar.gz")));
        QCheckBox *check = child<QCheckBox>(view(), "passwordOn");
        QVERIFY(!check->isEnabled());
        // The box stays checked while disabled, so the choice returns with a format that supports
        // it.
        QVERIFY(check->isChecked());
        QVERIFY(!shown(view(), child<QLineEdit>(view(), "password")));
        QCOMPARE(text(view(), "passwordUnsupported"),
                 QStringLiteral("Định dạng TAR.GZ không hỗ trợ mật khẩu – hãy chọn ZIP, 7Z, RAR hoặc DMG"));
        QVERIFY(click(cell("zip")));
        QVERIFY(shown(view(), child<QLineEdit>(view(), "password")));
        QCOMPARE(child<QLineEdit>(view(), "password")->text(), QStringLiteral("pw"));
        QVERIFY(!shown(view(), child<QCheckBox>(view(), "encryptNames")));
        QVERIFY(click(cell("7z")));
        QVERIFY(shown(view(), child<QCheckBox>(view(), "encryptNames")));
        QVERIFY(scrollTo(child<QCheckBox>(view(), "encryptNames")));
        QVERIFY(click(child<QCheckBox>(view(), "encryptNames")));
        // The choice starts as true, so one click makes it false.
        QCOMPARE(m_model->encryptNames(), false);
    }

    void splitSizeAndPresets()
    {
        open({"a.txt"});
        QToolButton *presets = child<QToolButton>(view(), "splitPresets");
        QVERIFY(!presets->isEnabled());
        QVERIFY(scrollTo(child<QCheckBox>(view(), "splitOn")));
        QVERIFY(click(child<QCheckBox>(view(), "splitOn")));
        QVERIFY(presets->isEnabled());
        // Starts from GB so that the preset has to change the unit too; setting only the value
        // would leave 100 GB.
        m_model->setSplitUnit(1);
        QCOMPARE(child<QComboBox>(view(), "splitUnit")->currentText(), QStringLiteral("GB"));
        // The click is handed over as a function, so the helper itself opens the menu from which
        // it then chooses.
        QVERIFY(chooseMenuItem(QStringLiteral("100 MB"), [&] { return click(presets); }));
        QCOMPARE(m_model->splitValue(), 100.0);
        QCOMPARE(m_model->splitUnit(), 0);
        QCOMPARE(child<QComboBox>(view(), "splitUnit")->currentText(), QStringLiteral("MB"));
        QLineEdit *size = child<QLineEdit>(view(), "splitValue");
        size->selectAll();
        // Typed in the view's locale, since the decimal sign may be a comma. Selecting the text
        // first makes the typing replace the old value.
        QTest::keyClicks(size, view()->locale().toString(1.5));
        QCOMPARE(m_model->splitValue(), 1.5);
        size->selectAll();
        QTest::keyClicks(size, "0");
        QCOMPARE(text(view(), "validation"), QStringLiteral("Dung lượng mỗi phần phải lớn hơn 0"));
    }

    void chosenFolderBecomesTheDestination()
    {
        open({"a.txt"});
        QString asked;
        // The chooser is set on the class, not on one view, and stands in for a real folder
        // dialog, which would wait for a user. It records the folder it was asked to start in,
        // which must be the current destination.
        CompressDialogView::setFolderChooser([&](QWidget *, const QString &start) {
            asked = start;
            return std::optional<QString>(QStringLiteral("/srv/rất/dài/một/thư/mục/để/lưu/các/file/nén/của/tôi"));
        });
        QVERIFY(click(child<QPushButton>(view(), "chooseFolder")));
        QCOMPARE(asked, m_fixture->root());
        QCOMPARE(m_model->destination(), QStringLiteral("/srv/rất/dài/một/thư/mục/để/lưu/các/file/nén/của/tôi"));
        // The label shortens a long path in the middle, so only its start and end are compared;
        // the model keeps the full path.
        const QString shownPath = text(view(), "destination");
        QVERIFY(shownPath.startsWith(QStringLiteral("/srv")));
        QVERIFY(shownPath.endsWith(QStringLiteral("tôi")));
        // No value means that the user cancelled, and the destination must stay. Replacing the
        // chooser also drops the earlier one, which refers to the local variable asked.
        CompressDialogView::setFolderChooser([](QWidget *, const QString &) { return std::optional<QString>(); });
        QVERIFY(click(child<QPushButton>(view(), "chooseFolder")));
        QCOMPARE(m_model->destination(), QStringLiteral("/srv/rất/dài/một/thư/mục/để/lưu/các/file/nén/của/tôi"));
    }
};

// Widgets need a full QApplication, unlike the model's tests.
QTEST_MAIN(CompressDialogViewTest)
#include "tst_CompressDialogView.moc"
