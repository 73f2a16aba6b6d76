/*
 * Builds the pane as four stacked cards and keeps them in step with a LanternSettingsModel. The
 * cards are made once in the constructor; after that each change signal of the model leads to
 * refresh(), which rebuilds the status rows and sets the button states. Clicks travel the other
 * way, from the buttons to the model, so the view holds no state of its own about registration.
 * Showing the pane asks the model for a new status. The path for a test preview comes from a
 * dialog or from a chooser that all views share.
 */
#include "LanternSettingsView.h"

#include "BundleInfo.h"
#include "Colors.h"
#include "Controls.h"
#include "FileDialogSetup.h"
#include "FlowLayout.h"
#include "InfoRow.h"
#include "KeyCap.h"
#include "LanternSettingsModel.h"
#include "Loc.h"
#include "SettingsCard.h"
#include "SettingsRow.h"
#include "StatusPill.h"
#include "Symbols.h"
#include "ViewText.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace qb {
namespace {

// One chooser for the whole process, not one for each view. While it is empty it tests as false
// and choosePath() falls back to the dialog.
LanternSettingsView::PathChooser g_chooser;

// A file dialog that also takes the folder selected in it, so one dialog picks a folder or a
// file.
class PathDialog final : public QFileDialog
{
public:
    explicit PathDialog(QWidget *parent)
        : QFileDialog(parent)
    {
        // Qt's own dialog is needed here because a platform dialog applies its own rules to a
        // selected folder, often opening it, before accept() gets a say.
        setOption(QFileDialog::DontUseNativeDialog);
        setFileMode(QFileDialog::ExistingFile);
        setLabelText(QFileDialog::Accept, localized(QStringLiteral("Xem trước")));
        setUpFileDialog(this);
    }
    QString chosen() const { return m_chosen; }

    // In ExistingFile mode the base class answers a folder by entering it instead of closing. A
    // folder is therefore stored and passed straight to QDialog::accept(), skipping that step,
    // while anything else takes the normal route with its checks.
    void accept() override
    {
        // value(0) gives an empty string when nothing is selected; that is not a folder, so the
        // base class deals with it.
        const QString selected = selectedFiles().value(0);
        if (QFileInfo(selected).isDir()) {
            m_chosen = selected;
            QDialog::accept();
            return;
        }
        QFileDialog::accept();
        // The base class can return with the dialog still open, for instance when the typed file
        // does not exist. The result is then not Accepted and m_chosen stays as it was.
        if (result() == QDialog::Accepted)
            m_chosen = selectedFiles().value(0);
    }

private:
    QString m_chosen;
};

// Returns an empty string on cancel, which testPreview() takes as nothing to do.
QString choosePath(QWidget *parent)
{
    if (g_chooser)
        return g_chooser(parent);
    PathDialog dialog(parent);
    return dialog.exec() == QDialog::Accepted ? dialog.chosen() : QString();
}

QWidget *featureLabel(const QString &symbol, const QString &text, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *icon = new QLabel(row);
    // The pixmap is made for the pixel ratio of the screen so that the symbol stays sharp on
    // scaled displays.
    icon->setPixmap(symbolPixmap(symbol, 12, Colors::accent(), QFont::Normal, row->devicePixelRatioF()));
    // A fixed width makes the texts of all features start at the same x, however wide their
    // symbols are. The top alignment below keeps the symbol beside the first line when the text
    // wraps.
    icon->setFixedWidth(18);
    layout->addWidget(icon, 0, Qt::AlignTop);
    QLabel *label = makeLabel(text, uiFont(12), Colors::primary(), row);
    label->setWordWrap(true);
    layout->addWidget(label, 1);
    return row;
}

} // namespace

void LanternSettingsView::setPathChooser(PathChooser chooser)
{
    g_chooser = std::move(chooser);
}

QStringList LanternSettingsView::formats()
{
    // Only the first entry is translated, so the list is built at each call and follows the
    // language in use then. The order here is the order of the chips in the features card.
    return {localized(QStringLiteral("thư mục")),
            "zip",
            "rar",
            "rar5",
            "7z",
            "tar",
            "tar.gz",
            "tgz",
            "bz2",
            "xz",
            "iso",
            "cab",
            "cpio",
            "lha"};
}

LanternSettingsView::LanternSettingsView(QWidget *parent)
    : QWidget(parent)
    , m_model(new LanternSettingsModel(this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(22);
    // The cards must all exist before refresh() runs, as it uses the status card and the four
    // buttons of the actions card without null checks.
    column->addWidget(m_statusCard = makeStatusCard());
    column->addWidget(makeActionsCard());
    column->addWidget(makeFeaturesCard());
    column->addWidget(makeStepsCard());
    connect(m_model, &LanternSettingsModel::changed, this, &LanternSettingsView::refresh);
    // The connection only delivers later changes, so this first call fills in the state the model
    // already has.
    refresh();
}

// The card starts without rows; refresh() adds them and is the one place that replaces them.
SettingsCard *LanternSettingsView::makeStatusCard()
{
    return new SettingsCard(localized(QStringLiteral("Trạng thái plug-in")), QStringLiteral("puzzlepiece.extension"),
                            std::nullopt, this);
}

SettingsCard *LanternSettingsView::makeActionsCard()
{
    auto *card = new SettingsCard(localized(QStringLiteral("Thao tác")), QStringLiteral("hammer"), std::nullopt, this);
    // Created without text because refresh() sets the label from the registration state.
    m_register = makeSmallButton(QString(), card);
    // The target state is worked out from the model at the moment of the click, not from the
    // button's label, so the two cannot disagree about the direction of the switch.
    connect(m_register, &QPushButton::clicked, this, [this] { m_model->setRegistered(!m_model->isRegistered()); });
    card->addRow(new SettingsRow(localized(QStringLiteral("Bật/tắt trong trình quản lý file")),
                                 QStringLiteral("Thunar ▸ Custom Actions · Nautilus ▸ Scripts · Open With"),
                                 QStringLiteral("switch.2"), m_register, card));
    card->addRow(new RowDivider(card));
    m_reset = makeSmallButton(localized(QStringLiteral("Làm mới")), card);
    connect(m_reset, &QPushButton::clicked, m_model, &LanternSettingsModel::resetRegistration);
    card->addRow(
        new SettingsRow(localized(QStringLiteral("Làm mới đăng ký")),
                        localized(QStringLiteral(
                            "Ghi lại mục đăng ký và chạy “update-desktop-database” khi Lanternglass chưa có hiệu lực")),
                        QStringLiteral("arrow.clockwise"), m_reset, card));
    card->addRow(new RowDivider(card));
    m_test = makeSmallButton(localized(QStringLiteral("Chọn…")), card);
    connect(m_test, &QPushButton::clicked, this, &LanternSettingsView::testPreview);
    card->addRow(new SettingsRow(localized(QStringLiteral("Thử xem trước")),
                                 localized(QStringLiteral("Chọn 1 thư mục hoặc file nén để mở bằng Lanternglass")),
                                 QStringLiteral("eye.circle"), m_test, card));
    card->addRow(new RowDivider(card));
    m_check = makeSmallButton(localized(QStringLiteral("Kiểm tra")), card);
    connect(m_check, &QPushButton::clicked, m_model, &LanternSettingsModel::refreshStatus);
    card->addRow(new SettingsRow(localized(QStringLiteral("Kiểm tra lại trạng thái")), std::nullopt,
                                 QStringLiteral("checkmark.seal"), m_check, card));
    return card;
}

SettingsCard *LanternSettingsView::makeFeaturesCard()
{
    auto *card
        = new SettingsCard(localized(QStringLiteral("Tính năng")), QStringLiteral("sparkles"), std::nullopt, this);
    auto *features = new QWidget(card);
    auto *list = new QVBoxLayout(features);
    list->setContentsMargins(0, 12, 0, 12);
    list->setSpacing(8);
    list->addWidget(featureLabel(
        QStringLiteral("list.bullet.indent"),
        localized(QStringLiteral(
            "Xem cây nội dung thư mục/file nén: tên, ngày sửa, dung lượng – thu gọn/mở rộng từng thư mục")),
        features));
    list->addWidget(featureLabel(QStringLiteral("line.3.horizontal.decrease.circle"),
                                 localized(QStringLiteral("Lọc nhanh theo tên ngay trong cửa sổ xem trước")),
                                 features));
    list->addWidget(featureLabel(
        QStringLiteral("eye"),
        localized(QStringLiteral("Nút con mắt / double-click: xem trước 1 file bên trong (kể cả file trong file nén)")),
        features));
    list->addWidget(featureLabel(QStringLiteral("lock.doc"),
                                 localized(QStringLiteral("Phát hiện file nén có mật khẩu")), features));
    list->addWidget(featureLabel(
        QStringLiteral("bolt"),
        localized(QStringLiteral("Không giới hạn dung lượng – chỉ đọc danh sách, không giải nén toàn bộ")), features));
    card->addRow(features);
    auto *divider = new QFrame(card);
    divider->setFixedHeight(1);
    // The alpha runs from 0 to 255, so 26 is black at about 10 percent.
    divider->setStyleSheet(QStringLiteral("background: rgba(0,0,0,26);"));
    card->addRow(divider);
    auto *chips = new QWidget(card);
    auto *flow = new FlowLayout(6, chips);
    flow->setContentsMargins(0, 12, 0, 12);
    for (const QString &format : formats())
        flow->addWidget(new Chip(format, Colors::system(SystemColor::teal), chips));
    card->addRow(chips);
    return card;
}

SettingsCard *LanternSettingsView::makeStepsCard()
{
    auto *card = new SettingsCard(localized(QStringLiteral("Nếu chưa thấy hiệu lực")),
                                  QStringLiteral("questionmark.circle"), std::nullopt, this);
    // The position in this list is the number shown: index 0 becomes step 1 and the last of the
    // four becomes step 4. Moving an entry renumbers the steps.
    const QStringList steps = {
        localizedFormat(QStringLiteral("Cài %@ rồi mở chương trình 1 lần."), {appDisplayName()}),
        localized(QStringLiteral("Bấm “Bật” ở trên để thêm Lanternglass vào trình quản lý file.")),
        localized(QStringLiteral("Bấm “Làm mới” để ghi lại mục đăng ký.")),
        localized(QStringLiteral(
            "Trong trình quản lý file, bấm chuột phải vào 1 thư mục hoặc file .zip/.rar/.7z… rồi chọn “Xem trước bằng Lanternglass”.")),
    };
    for (int i = 0; i < steps.size(); ++i)
        card->addRow(new StepRow(i + 1, steps[i], card));
    return card;
}

// Rebuilds the status rows from nothing rather than updating them, so pointers taken earlier from
// pills() must not be kept across a change of the model.
void LanternSettingsView::refresh()
{
    // Rows are deleted at once, not later. That works because the buttons whose clicks reach the
    // model sit in another card, so no row is destroyed in the middle of its own click. Both lists
    // are then cleared, as they would still hold pointers from the previous pass.
    qDeleteAll(m_statusRows);
    m_statusRows.clear();
    m_pills.clear();
    // A local copy keeps the references taken in the loop valid until the function ends.
    const QList<ExtInfo> extensions = m_model->extensions();
    for (int i = 0; i < extensions.size(); ++i) {
        const ExtInfo &ext = extensions[i];
        // A divider goes before each row except the first: three extensions give two dividers and
        // five entries in m_statusRows. Dividers are listed too so that the next pass deletes them
        // with the rows.
        if (i > 0) {
            auto *divider = new RowDivider(m_statusCard);
            m_statusRows << divider;
            m_statusCard->addRow(divider);
        }
        auto *trailing = new QWidget(m_statusCard);
        auto *row = new QHBoxLayout(trailing);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        if (m_model->checking()) {
            auto *spinner = new QProgressBar(trailing);
            // An equal minimum and maximum of 0 turns the bar into a busy indicator without a
            // percentage.
            spinner->setRange(0, 0);
            spinner->setTextVisible(false);
            spinner->setFixedSize(16, 4);
            row->addWidget(spinner);
        }
        auto *pill = new StatusPill(ext.enabled, ext.state, trailing);
        m_pills << pill;
        row->addWidget(pill);
        auto *settingsRow = new SettingsRow(ext.name, ext.id + QStringLiteral(" · v") + ext.version,
                                            QStringLiteral("eye"), trailing, m_statusCard);
        m_statusRows << settingsRow;
        m_statusCard->addRow(settingsRow);
    }
    // With no extension the loop adds nothing, so one row with a switched-off pill explains the
    // situation and names the expected location.
    if (extensions.isEmpty()) {
        auto *pill = new StatusPill(false, localized(QStringLiteral("Chưa nhúng")), m_statusCard);
        m_pills << pill;
        auto *row = new SettingsRow(
            localized(QStringLiteral("Chưa thấy Lanternglass trong thư mục plug-in của chương trình")),
            localizedFormat(QStringLiteral("Cần có %@ – hãy cài lại chương trình."),
                            {BundleInfo::plugInFolder() + QStringLiteral("/Lanternglass.appex")}),
            QStringLiteral("exclamationmark.triangle"), pill, m_statusCard);
        m_statusRows << row;
        m_statusCard->addRow(row);
    }
    m_statusCard->setFooter(m_model->message());
    const bool present = !extensions.isEmpty();
    m_register->setText(localized(m_model->isRegistered() ? QStringLiteral("Tắt") : QStringLiteral("Bật")));
    // Switching registration needs the plug-in and no check in progress. Refresh and test depend
    // on the plug-in alone and stay usable during a check.
    m_register->setEnabled(present && !m_model->checking());
    m_reset->setEnabled(present);
    m_test->setEnabled(present);
    // Stays available without a plug-in, so the user can look again after installing it.
    m_check->setEnabled(!m_model->checking());
}

void LanternSettingsView::testPreview()
{
    const QString path = choosePath(this);
    if (!path.isEmpty())
        m_model->testPreview(path);
}

// A missing message comes back as an empty string, so callers cannot tell the two apart.
QString LanternSettingsView::footerText() const
{
    return m_model->message().value_or(QString());
}

// The cast yields null for dividers, which leaves the titles in the order shown. Without
// extensions the result is the single title of the placeholder row.
QStringList LanternSettingsView::statusRowTitles() const
{
    QStringList titles;
    for (QWidget *row : m_statusRows) {
        if (auto *settingsRow = qobject_cast<SettingsRow *>(row))
            titles << settingsRow->titleLabel()->text();
    }
    return titles;
}

// Runs each time the pane appears, so changes made outside the program while it was hidden are
// picked up.
void LanternSettingsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_model->refreshStatus();
}

} // namespace qb

#include "moc_LanternSettingsView.cpp"
