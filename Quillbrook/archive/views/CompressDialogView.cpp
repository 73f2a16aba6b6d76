/*
 * Builds the compression form and keeps it in step with the model. User input goes one way: a
 * widget's signal calls a model setter, the model emits changed, and refresh() writes the new
 * state back into the widgets. The build functions create the widgets and connections once, mostly
 * with empty texts; refresh() supplies whatever depends on the model or the detected tools.
 * Because refreshing also touches the widgets that report input, it relies on signals that fire
 * for user actions alone, or blocks the others. Confirming and cancelling are left to the two
 * callbacks passed in.
 */
#include "CompressDialogView.h"

#include "CardBackground.h"
#include "Colors.h"
#include "CompressDialogModel.h"
#include "CompressDialogViewState.h"
#include "Engines.h"
#include "FileDialogSetup.h"
#include "FormatCell.h"
#include "Loc.h"
#include "Shapes.h"
#include "Symbols.h"
#include "ViewText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace qb {
namespace {

QColor purple()
{
    return Colors::system(SystemColor::purple);
}

// Holds the process-wide folder chooser, created on first use. It is returned by reference so that
// setFolderChooser can replace it. The default one runs a modal dialog and returns nothing when
// the user cancels or no folder is selected.
CompressDialogView::FolderChooser &folderChooser()
{
    static CompressDialogView::FolderChooser chooser = [](QWidget *parent, const QString &start) {
        QFileDialog dialog(parent);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        setUpFileDialog(&dialog, start);
        dialog.setLabelText(QFileDialog::Accept, localized(QStringLiteral("Lưu vào đây")));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::optional<QString>();
        return std::optional<QString>(dialog.selectedFiles().first());
    };
    return chooser;
}

// Makes a fixed square label a little larger than the symbol, rounded up to whole pixels: 12
// points give 14.4, so a side of 15. The pixmap is scaled to fill that square.
QLabel *symbolLabel(const QString &symbol, qreal points, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(symbolPixmap(symbol, points, color, QFont::DemiBold, 2.0));
    label->setFixedSize(qCeil(points * 1.2), qCeil(points * 1.2));
    label->setAlignment(Qt::AlignCenter);
    label->setScaledContents(true);
    return label;
}

// The 48 × 48 purple tile with the archive symbol.
class IconTile final : public QWidget
{
public:
    explicit IconTile(QWidget *parent)
        : QWidget(parent)
    {
        // The widget is 60 × 62 while the tile is 48 × 48 at (6, 4), leaving 6 pixels at the
        // sides, 4 above and 10 below. The larger space below is for the shadow, which is shifted
        // 2 pixels down; buildHeader subtracts these same margins.
        setFixedSize(48 + 12, 48 + 14);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF tile(6, 4, 48, 48);
        const QPainterPath shape = continuousRect(tile, 14);
        drawShadow(painter, shape, Colors::at(purple(), 0.35), 6, QPointF(0, 2));
        painter.fillPath(
            shape, linearGradient(tile, Colors::at(purple(), 0.8), purple(), GradientDirection::topLeftToBottomRight));
        drawSymbol(painter, tile, QStringLiteral("doc.zipper"), 22, Qt::white, QFont::DemiBold);
    }
};

// A card: a title line with its symbol, then the content, on the card background.
class Card final : public CardBackground
{
public:
    // The title is passed as untranslated source text, since the card looks up the translation
    // itself. Callers put their widgets into content(), below the heading.
    Card(const QString &title, const QString &symbol, QWidget *parent)
        : CardBackground(12, parent)
    {
        auto *outer = new QVBoxLayout(this);
        // Adds 12 pixels to the margins the base widget already has instead of replacing them.
        outer->setContentsMargins(contentsMargins() + QMargins(12, 12, 12, 12));
        outer->setSpacing(8);
        auto *heading = new QHBoxLayout;
        heading->setSpacing(5);
        heading->addWidget(symbolLabel(symbol, 12, Colors::primary(), this));
        heading->addWidget(makeLabel(localized(title), uiFont(12, QFont::DemiBold), Colors::primary(), this));
        heading->addStretch();
        outer->addLayout(heading);
        m_content = new QVBoxLayout;
        m_content->setSpacing(8);
        outer->addLayout(m_content);
        // With a vertical Maximum policy a card does not grow past its size hint, so spare height
        // in the form goes to the stretch at the end and not into the cards.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    }
    QVBoxLayout *content() const { return m_content; }

private:
    QVBoxLayout *m_content;
};

QLineEdit *roundedField(const QString &placeholder, qreal points, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setPlaceholderText(placeholder);
    field->setFont(uiFont(points));
    return field;
}

// Cuts from the middle, so both the start of the path and the last folder's name stay readable.
QString elidedPath(const QLabel *label, const QString &path, int width)
{
    return label->fontMetrics().elidedText(path, Qt::ElideMiddle, width);
}

} // namespace

// Affects all views in the process, including open ones, from their next folder choice on. The
// chooser must be callable, because chooseFolder() runs it without testing it.
void CompressDialogView::setFolderChooser(FolderChooser chooser)
{
    folderChooser() = std::move(chooser);
}

// The build functions have to run before the first refresh(), which writes to the widgets they
// create. The header and footer sit outside the scroll area, so the title, the validation message
// and the buttons stay in view while the cards scroll.
CompressDialogView::CompressDialogView(CompressDialogModel &model, Engines &engines, std::function<void()> onCancel,
                                       std::function<void()> onConfirm, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_onCancel(std::move(onCancel))
    , m_onConfirm(std::move(onConfirm))
{
    setFixedSize(580, 640);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());

    auto *body = new QWidget;
    body->setAttribute(Qt::WA_TranslucentBackground);
    auto *cards = new QVBoxLayout(body);
    // Cards have a shadow margin inside their own bounds, so it is taken off here to put their
    // visible edges 20 pixels from the window's edge.
    cards->setContentsMargins(20 - CardBackground::kShadowMargin, 20, 20 - CardBackground::kShadowMargin, 20);
    cards->setSpacing(14 - CardBackground::kShadowMargin);
    cards->addWidget(buildNameCard());
    cards->addWidget(buildFormatCard());
    auto *pair = new QHBoxLayout;
    // Two shadow margins meet between neighbouring cards, so both are subtracted to leave a
    // visible gap of 14 pixels.
    pair->setSpacing(14 - 2 * CardBackground::kShadowMargin);
    // Top alignment lets the two cards keep their own heights when one holds more than the other.
    pair->addWidget(buildMethodCard(), 1, Qt::AlignTop);
    pair->addWidget(buildSplitCard(), 1, Qt::AlignTop);
    cards->addLayout(pair);
    cards->addWidget(buildPasswordCard());
    cards->addWidget(buildNote());
    cards->addStretch();
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("body"));
    // The body was created without a parent; setWidget makes the scroll area its owner.
    scroll->setWidget(body);
    body->setAutoFillBackground(false); // setWidget turned it on; the window's tint shows through
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    column->addWidget(scroll, 1);
    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: %1;").arg(Colors::separator().name(QColor::HexArgb)));
    column->addWidget(divider);
    column->addWidget(buildFooter());

    connect(&model, &CompressDialogModel::changed, this, &CompressDialogView::refresh);
    // The lambda lets one handler serve the whole list of signals. A tool installed or removed
    // while the dialog is open can change the available formats, the install line, the ZIP
    // encryption strength and the validation.
    const auto redraw = [this] { refresh(); };
    for (auto signal : {&Engines::sevenZipChanged, &Engines::rarChanged, &Engines::zstdChanged, &Engines::brotliChanged,
                        &Engines::lrzipChanged, &Engines::wimlibChanged})
        connect(&engines, signal, this, redraw);
    // Nothing has emitted changed yet, so the first fill is done by hand.
    refresh();
    m_name->setFocus();
}

QWidget *CompressDialogView::buildHeader()
{
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    // Takes off the icon tile's empty borders of 6, 4 and 10 pixels, so the tile itself appears 20
    // from the left, 34 from the top and 12 from the bottom. The row spacing loses 6 for the
    // tile's right border. If the tile's size or position changes, these numbers must follow.
    row->setContentsMargins(20 - 6, 34 - 4, 20, 12 - 10);
    row->setSpacing(14 - 6);
    row->addWidget(new IconTile(header));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = makeLabel(localized(QStringLiteral("Tạo file nén")), uiFont(18, QFont::Bold, FontDesign::rounded),
                            Colors::primary(), header);
    m_count = makeLabel(QString(), uiFont(12), Colors::secondary(), header);
    m_count->setObjectName(QStringLiteral("itemCount"));
    texts->addWidget(title);
    texts->addWidget(m_count);
    row->addLayout(texts);
    row->addStretch();
    return header;
}

QWidget *CompressDialogView::buildNameCard()
{
    auto *card = new Card(QStringLiteral("Tên file nén"), QStringLiteral("character.cursor.ibeam"), this);
    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(6);
    m_name = roundedField(localized(QStringLiteral("Tên file nén")), 13, card);
    m_name->setObjectName(QStringLiteral("nameField"));
    m_name->setText(m_model->name());
    // textEdited is emitted for the user's edits but not for setText(), so refreshNameAndFormat
    // can write the name back without calling the model again.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (m_model)
            m_model->setName(text);
    });
    m_suffix = makeLabel(QString(), uiFont(13, QFont::DemiBold), Colors::secondary(), card);
    m_suffix->setObjectName(QStringLiteral("suffix"));
    nameRow->addWidget(m_name, 1);
    nameRow->addWidget(m_suffix);
    card->content()->addLayout(nameRow);

    auto *folderRow = new QHBoxLayout;
    folderRow->setSpacing(8);
    folderRow->addWidget(symbolLabel(QStringLiteral("folder"), 11, Colors::secondary(), card));
    m_folder = makeLabel(QString(), uiFont(11), Colors::secondary(), card);
    m_folder->setObjectName(QStringLiteral("destination"));
    // The Ignored policy keeps a long path from widening the form; the label takes the width the
    // row gives it and refreshNameAndFormat shortens the text to fit.
    m_folder->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    folderRow->addWidget(m_folder, 1);
    auto *choose = new QPushButton(localized(QStringLiteral("Chọn…")), card);
    choose->setObjectName(QStringLiteral("chooseFolder"));
    choose->setFont(uiFont(11));
    connect(choose, &QPushButton::clicked, this, &CompressDialogView::chooseFolder);
    folderRow->addWidget(choose);
    card->content()->addLayout(folderRow);
    return card;
}

QWidget *CompressDialogView::buildFormatCard()
{
    auto *card = new Card(QStringLiteral("Định dạng nén"), QStringLiteral("shippingbox"), this);
    auto *grid = new QGridLayout;
    grid->setSpacing(8);
    const QList<ArchiveFormat> &formats = allArchiveFormats();
    // Fills rows of four in list order: index 5 lands in row 1, column 1, both counted from zero.
    for (qsizetype i = 0; i < formats.size(); ++i) {
        auto *cell = new FormatCell(formats[i], card);
        // The format is copied into the lambda, since the loop index is gone by the time of the
        // click. The click changes just the model; the highlight moves when refresh() runs.
        connect(cell, &FormatCell::clicked, this, [this, format = formats[i]] {
            if (m_model)
                m_model->setFormat(format);
        });
        grid->addWidget(cell, int(i / 4), int(i % 4));
        m_cells.append(cell);
    }
    // Equal stretch gives the four columns the same share of the spare width, whatever the length
    // of their labels.
    for (int c = 0; c < 4; ++c)
        grid->setColumnStretch(c, 1);
    card->content()->addLayout(grid);
    m_installLine = makeWrappingLabel(QString(), uiFont(11), Colors::system(SystemColor::orange), card);
    m_installLine->setObjectName(QStringLiteral("installLine"));
    card->content()->addWidget(m_installLine);
    return card;
}

QWidget *CompressDialogView::buildMethodCard()
{
    auto *card = new Card(QStringLiteral("Phương pháp nén"), QStringLiteral("dial.medium"), this);
    m_method = new QComboBox(card);
    m_method->setObjectName(QStringLiteral("method"));
    // The raw value travels with the item, so both reading a choice and finding the current one
    // work by value and do not depend on the item's position or translated label.
    for (CompressMethod method : allCompressMethods())
        m_method->addItem(label(method), rawValue(method));
    // activated comes from a user's choice and not from setCurrentIndex(), so refresh() can select
    // the model's method without a signal coming back.
    connect(m_method, &QComboBox::activated, this, [this](int index) {
        if (m_model)
            m_model->setMethod(CompressMethod(m_method->itemData(index).toInt()));
    });
    card->content()->addWidget(m_method);
    m_methodCaption = makeWrappingLabel(QString(), uiFont(10.5), Colors::secondary(), card);
    m_methodCaption->setObjectName(QStringLiteral("methodCaption"));
    card->content()->addWidget(m_methodCaption);
    return card;
}

QWidget *CompressDialogView::buildSplitCard()
{
    auto *card = new Card(QStringLiteral("Chia nhỏ thành nhiều tệp"), QStringLiteral("square.split.2x2"), this);
    m_splitOn = new QCheckBox(localized(QStringLiteral("Chia theo dung lượng")), card);
    m_splitOn->setObjectName(QStringLiteral("splitOn"));
    // toggled also fires when code calls setChecked(), which is why refreshSplit blocks this box's
    // signals while it updates it.
    connect(m_splitOn, &QCheckBox::toggled, this, [this](bool on) {
        if (m_model)
            m_model->setSplitOn(on);
    });
    card->content()->addWidget(m_splitOn);

    // The value, unit and presets share one parent so that a single setEnabled() call covers them
    // all.
    m_splitRow = new QWidget(card);
    auto *row = new QHBoxLayout(m_splitRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    m_splitValue = roundedField(QString(), 12, m_splitRow);
    m_splitValue->setObjectName(QStringLiteral("splitValue"));
    m_splitValue->setFixedWidth(80);
    connect(m_splitValue, &QLineEdit::textEdited, this, &CompressDialogView::readSplitValue);
    m_splitUnit = new QComboBox(m_splitRow);
    m_splitUnit->setObjectName(QStringLiteral("splitUnit"));
    m_splitUnit->addItem(QStringLiteral("MB"), 0);
    m_splitUnit->addItem(QStringLiteral("GB"), 1);
    m_splitUnit->setFixedWidth(70);
    // The item index is passed straight on as the model's unit, so MB must stay first (0) and GB
    // second (1).
    connect(m_splitUnit, &QComboBox::activated, this, [this](int index) {
        if (m_model)
            m_model->setSplitUnit(index);
    });
    auto *presets = new QToolButton(m_splitRow);
    presets->setObjectName(QStringLiteral("splitPresets"));
    presets->setIcon(QIcon(symbolPixmap(QStringLiteral("list.bullet"), 12, Colors::primary(), QFont::Normal, 2.0)));
    presets->setAutoRaise(true);
    presets->setPopupMode(QToolButton::InstantPopup);
    presets->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    auto *menu = new QMenu(presets);
    // A preset's text is looked up for translation when its flag is set; "100 MB" has no words to
    // translate. The value and unit go together, so 4 with unit 1 means 4 GB.
    const struct {
        const char *text;
        bool translated;
        double value;
        int unit;
    } sizes[] = {{"25 MB – gửi email", true, 25, 0},
                 {"100 MB", false, 100, 0},
                 {"700 MB – CD", true, 700, 0},
                 {"4 GB – USB FAT32", true, 4, 1}};
    for (const auto &size : sizes) {
        const QString text = QString::fromUtf8(size.text);
        // Value and unit are copied, as the table is local to this function. The two setters run
        // one after the other: with the 4 GB preset chosen while the unit is MB, the model holds 4
        // MB until the second call.
        menu->addAction(size.translated ? localized(text) : text, this, [this, value = size.value, unit = size.unit] {
            if (!m_model)
                return;
            m_model->setSplitValue(value);
            m_model->setSplitUnit(unit);
        });
    }
    presets->setMenu(menu);
    row->addWidget(m_splitValue);
    row->addWidget(m_splitUnit);
    row->addWidget(presets);
    row->addStretch();
    card->content()->addWidget(m_splitRow);
    // The text is fixed for the life of the form; refreshSplit just shows or hides it.
    m_dmgNote = makeWrappingLabel(localized(QStringLiteral("DMG không hỗ trợ chia nhỏ")), uiFont(10.5),
                                  Colors::secondary(), card);
    m_dmgNote->setObjectName(QStringLiteral("dmgNote"));
    card->content()->addWidget(m_dmgNote);
    return card;
}

QWidget *CompressDialogView::buildPasswordCard()
{
    auto *card = new Card(QStringLiteral("Mật khẩu"), QStringLiteral("lock"), this);
    m_passwordOn = new QCheckBox(localized(QStringLiteral("Đặt mật khẩu cho file nén")), card);
    m_passwordOn->setObjectName(QStringLiteral("passwordOn"));
    connect(m_passwordOn, &QCheckBox::toggled, this, [this](bool on) {
        if (m_model)
            m_model->setPasswordOn(on);
    });
    card->content()->addWidget(m_passwordOn);

    // Both fields and the eye button live in one widget, so they appear and disappear together.
    // Hiding them does not erase what was typed.
    m_passwordRow = new QWidget(card);
    auto *row = new QHBoxLayout(m_passwordRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_password = roundedField(localized(QStringLiteral("Mật khẩu")), 12, m_passwordRow);
    m_password->setObjectName(QStringLiteral("password"));
    m_confirm = roundedField(localized(QStringLiteral("Nhập lại mật khẩu")), 12, m_passwordRow);
    m_confirm->setObjectName(QStringLiteral("confirm"));
    connect(m_password, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (m_model)
            m_model->setPassword(text);
    });
    connect(m_confirm, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (m_model)
            m_model->setConfirm(text);
    });
    m_eye = new QPushButton(m_passwordRow);
    m_eye->setObjectName(QStringLiteral("showPassword"));
    m_eye->setFlat(true);
    m_eye->setCursor(Qt::PointingHandCursor);
    m_eye->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; padding: 2px; }"));
    // Only the model's flag is flipped here. refreshPassword then applies it to both fields and
    // changes the button's icon and tooltip, so these cannot disagree.
    connect(m_eye, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->setShowPassword(!m_model->showPassword());
    });
    row->addWidget(m_password, 1);
    row->addWidget(m_confirm, 1);
    row->addWidget(m_eye);
    card->content()->addWidget(m_passwordRow);

    m_encryptNames = new QCheckBox(
        localized(QStringLiteral("Mã hoá cả tên file (người khác không xem được danh sách file)")), card);
    m_encryptNames->setObjectName(QStringLiteral("encryptNames"));
    m_encryptNames->setFont(uiFont(11.5));
    // Fires for setChecked() as well, so refreshPassword has to block it as it does for the
    // password box.
    connect(m_encryptNames, &QCheckBox::toggled, this, [this](bool on) {
        if (m_model)
            m_model->setEncryptNames(on);
    });
    card->content()->addWidget(m_encryptNames);

    // Icon and text are filled in by refreshPassword, which hides this whole row when there is no
    // encryption strength to report.
    m_strength = new QWidget(card);
    auto *strength = new QHBoxLayout(m_strength);
    strength->setContentsMargins(0, 0, 0, 0);
    strength->setSpacing(5);
    m_strengthIcon = new QLabel(m_strength);
    m_strengthIcon->setFixedSize(12, 12);
    m_strengthIcon->setScaledContents(true);
    m_strengthText = makeWrappingLabel(QString(), uiFont(10.5), Colors::secondary(), m_strength);
    m_strengthText->setObjectName(QStringLiteral("strength"));
    strength->addWidget(m_strengthIcon, 0, Qt::AlignTop);
    strength->addWidget(m_strengthText, 1);
    card->content()->addWidget(m_strength);

    m_passwordUnsupported = makeWrappingLabel(QString(), uiFont(10.5), Colors::secondary(), card);
    m_passwordUnsupported->setObjectName(QStringLiteral("passwordUnsupported"));
    card->content()->addWidget(m_passwordUnsupported);
    return card;
}

// The coloured area is painted by a class local to this function. It needs no Q_OBJECT, which a
// local class could not have, because it adds no signals or slots.
QWidget *CompressDialogView::buildNote()
{
    // Purple at 7 % behind the sparkles and the sentence on what every archive gets.
    class Note final : public QWidget
    {
    public:
        using QWidget::QWidget;

    protected:
        void paintEvent(QPaintEvent *) override
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            // Pulled in by the cards' shadow margin on the left and right, so the coloured area
            // lines up with their visible edges; the layout margins below add the same amount to
            // keep the text 10 pixels inside it.
            const QRectF area
                = QRectF(rect()).adjusted(CardBackground::kShadowMargin, 0, -CardBackground::kShadowMargin, 0);
            painter.fillPath(continuousRect(area, 10), Colors::at(purple(), 0.07));
        }
    };
    auto *note = new Note(this);
    auto *row = new QHBoxLayout(note);
    row->setContentsMargins(CardBackground::kShadowMargin + 10, 10, CardBackground::kShadowMargin + 10, 10);
    row->setSpacing(8);
    row->addWidget(symbolLabel(QStringLiteral("sparkles"), 11, purple(), note), 0, Qt::AlignTop);
    auto *text = makeWrappingLabel(
        // clang-format off
        localized(QStringLiteral("Tự bỏ file hệ thống do máy khác để lại (.DS_Store, __MACOSX, ._*) và chuẩn hoá tên file (tiếng Việt có dấu, ký tự Windows không cho phép) để giải nén trên Windows không bị lỗi tên.")),
        // clang-format on
        uiFont(11), Colors::secondary(), note);
    text->setObjectName(QStringLiteral("note"));
    row->addWidget(text, 1);
    return note;
}

QWidget *CompressDialogView::buildFooter()
{
    auto *footer = new QWidget;
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(20, 14, 20, 14);
    row->setSpacing(10);
    m_validation = new QWidget(footer);
    auto *message = new QHBoxLayout(m_validation);
    message->setContentsMargins(0, 0, 0, 0);
    message->setSpacing(5);
    const QColor orange = Colors::system(SystemColor::orange);
    message->addWidget(symbolLabel(QStringLiteral("exclamationmark.circle"), 11, orange, m_validation), 0,
                       Qt::AlignTop);
    m_validationText = makeWrappingLabel(QString(), uiFont(11), orange, m_validation);
    m_validationText->setObjectName(QStringLiteral("validation"));
    // Limits the message to about two lines, so a long one cannot make the footer taller at the
    // cost of the scroll area. With a line spacing of 15 the limit is 32 pixels.
    m_validationText->setMaximumHeight(m_validationText->fontMetrics().lineSpacing() * 2 + 2);
    message->addWidget(m_validationText, 1);
    row->addWidget(m_validation, 1);
    row->addStretch();
    m_cancel = new QPushButton(localized(QStringLiteral("Huỷ")), footer);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    m_cancel->setFont(uiFont(13));
    m_cancel->setMinimumHeight(30);
    // An empty callback is allowed and makes the button do nothing. The view does not close
    // anything itself.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_onCancel)
            m_onCancel();
    });
    m_compress = new QPushButton(localized(QStringLiteral("Nén")), footer);
    m_compress->setObjectName(QStringLiteral("compress"));
    m_compress->setIcon(QIcon(symbolPixmap(QStringLiteral("doc.zipper"), 13, Qt::white, QFont::DemiBold, 2.0)));
    m_compress->setFont(uiFont(13, QFont::DemiBold));
    m_compress->setMinimumSize(70, 30);
    m_compress->setDefault(true);
    // The border and the pressed state share a darker purple. The disabled colour is written as
    // #AARRGGBB, because the plain form of name() would drop its 40 % opacity.
    m_compress->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: 1px solid %2;"
                       " border-radius: 6px; padding: 3px 14px; }"
                       "QPushButton:pressed { background: %2; }"
                       "QPushButton:disabled { background: %3; border-color: %3; }")
            .arg(purple().name(), purple().darker(115).name(), Colors::at(purple(), 0.4).name(QColor::HexArgb)));
    connect(m_compress, &QPushButton::clicked, this, [this] {
        if (m_onConfirm && m_compress->isEnabled())
            m_onConfirm();
    });
    row->addWidget(m_cancel);
    row->addWidget(m_compress);
    return footer;
}

// The chooser starts in the current destination. A cancelled choice returns nothing and leaves the
// model as it was; a chosen folder reaches the label through the model's refresh.
void CompressDialogView::chooseFolder()
{
    if (!m_model)
        return;
    if (const std::optional<QString> folder = folderChooser()(window(), m_model->destination()))
        m_model->setDestination(*folder);
}

// Reads the number by the widget's locale, so "1,5" is one and a half where the comma is the
// decimal sign. Text that is not a number, including an empty field, is stored as 0.
void CompressDialogView::readSplitValue()
{
    if (!m_model)
        return;
    bool ok = false;
    const double value = locale().toDouble(m_splitValue->text().trimmed(), &ok);
    m_model->setSplitValue(ok ? value : 0);
}

// Brings all the widgets in line with the model and is the single place that does so. The view
// state is computed once per run and handed to the helpers, so the parts of the form agree with
// one another. It can be called at any time after construction, and repeating it without a change
// leaves the form as it is.
void CompressDialogView::refresh()
{
    if (!m_model)
        return;
    const CompressDialogModel &model = *m_model;
    const CompressDialogViewState view = compressDialogViewState(model);
    refreshNameAndFormat(model, view);
    // Finds the entry by the raw value stored with it in buildMethodCard.
    m_method->setCurrentIndex(m_method->findData(rawValue(model.method())));
    m_methodCaption->setText(view.methodCaption);
    refreshSplit(model, view);
    refreshPassword(model, view);

    m_validationText->setText(view.validation.value_or(QString()));
    m_validation->setVisible(view.validation.has_value());
    // The return key checks this same enabled state, so disabling the button closes both ways to
    // confirm.
    m_compress->setEnabled(view.compressEnabled);
}

void CompressDialogView::refreshNameAndFormat(const CompressDialogModel &model, const CompressDialogViewState &view)
{
    m_count->setText(view.itemCount);
    // Writes the text just when it differs, because setText() moves the cursor to the end and
    // clears the undo history, which would disturb someone typing in the middle of the name.
    if (m_name->text() != model.name())
        m_name->setText(model.name());
    m_suffix->setText(view.suffix);
    // The path is cut for the label's width at this moment. During the first refresh the label has
    // not been laid out yet, so at least 120 pixels are assumed. The tooltip has the full path.
    m_folder->setText(elidedPath(m_folder, model.destination(), qMax(120, m_folder->width())));
    m_folder->setToolTip(model.destination());
    // Availability is asked again for each cell, so a tool found since the last refresh shows up
    // here.
    for (FormatCell *cell : std::as_const(m_cells)) {
        const FormatCellState state = formatCellState(model, cell->format());
        cell->setState(cell->format() == model.format(), state.available);
        cell->setToolTip(state.tooltip);
    }
    m_installLine->setText(view.installLine.value_or(QString()));
    m_installLine->setVisible(view.installLine.has_value());
}

void CompressDialogView::refreshSplit(const CompressDialogModel &model, const CompressDialogViewState &view)
{
    // Lasts until the function returns and keeps setChecked() from calling setSplitOn() again. The
    // value field and the unit box need no blocker, as their connected signals stay quiet when
    // code changes them.
    QSignalBlocker blockSplit(m_splitOn);
    m_splitOn->setChecked(model.splitOn());
    m_splitOn->setEnabled(view.splitCheckEnabled);
    m_splitRow->setEnabled(view.splitRowEnabled);
    bool ok = false;
    const double shown = locale().toDouble(m_splitValue->text().trimmed(), &ok);
    // Compares numbers and not text, so typing is not rewritten while it already means the model's
    // value: with a decimal point, "1.50" equals 1.5 and stays. A preset, in contrast, changes the
    // number and replaces the text. A value that is not finite shows as an empty field.
    if (!ok || shown != model.splitValue())
        m_splitValue->setText(std::isfinite(model.splitValue()) ? locale().toString(model.splitValue(), 'g', 12)
                                                                : QString());
    // Shows a unit other than 1 as MB, the same reading the model gives it.
    m_splitUnit->setCurrentIndex(model.splitUnit() == 1 ? 1 : 0);
    m_dmgNote->setVisible(view.showsDmgSplitNote);
}

void CompressDialogView::refreshPassword(const CompressDialogModel &model, const CompressDialogViewState &view)
{
    // Keeps setChecked() from being taken for a click and sent back to the model.
    QSignalBlocker blockPassword(m_passwordOn);
    m_passwordOn->setChecked(model.passwordOn());
    m_passwordOn->setEnabled(view.passwordCheckEnabled);
    m_passwordRow->setVisible(view.showsPasswordFields);
    // One mode serves both fields, so the password and its repetition are hidden or readable
    // together.
    const QLineEdit::EchoMode echo = model.showPassword() ? QLineEdit::Normal : QLineEdit::Password;
    m_password->setEchoMode(echo);
    m_confirm->setEchoMode(echo);
    // As with the name, the text is replaced only when it differs, to keep the cursor and undo
    // history while typing.
    if (m_password->text() != model.password())
        m_password->setText(model.password());
    if (m_confirm->text() != model.confirm())
        m_confirm->setText(model.confirm());
    m_eye->setIcon(QIcon(symbolPixmap(model.showPassword() ? QStringLiteral("eye.slash") : QStringLiteral("eye"), 13,
                                      Colors::secondary(), QFont::Normal, 2.0)));
    m_eye->setToolTip(model.showPassword() ? localized(QStringLiteral("Ẩn mật khẩu"))
                                           : localized(QStringLiteral("Hiện mật khẩu")));
    // The box keeps following the model even while hidden, so it is already right when the user
    // switches to 7z with a password on.
    QSignalBlocker blockNames(m_encryptNames);
    m_encryptNames->setChecked(model.encryptNames());
    m_encryptNames->setVisible(view.showsEncryptNames);
    // No strength is reported when the password is off or the format is RAR or DMG, and the row
    // then disappears instead of keeping an old text.
    m_strength->setVisible(view.strength != PasswordStrength::none);
    if (view.strength != PasswordStrength::none) {
        // ZipCrypto gets an orange warning that names the tool to install; the remaining case,
        // AES-256, gets a green shield. Icon and text take the same colour.
        const bool weak = view.strength == PasswordStrength::zipCrypto;
        const QColor color = Colors::system(weak ? SystemColor::orange : SystemColor::green);
        m_strengthIcon->setPixmap(symbolPixmap(weak ? QStringLiteral("exclamationmark.triangle.fill")
                                                    : QStringLiteral("checkmark.shield.fill"),
                                               10.5, color, QFont::DemiBold, 2.0));
        // clang-format off
        m_strengthText->setText(weak ? localized(QStringLiteral("ZIP đang dùng mã hoá ZipCrypto (yếu). Cài 7-Zip để dùng AES-256: sudo apt install 7zip"))
                                     : localized(QStringLiteral("Mã hoá AES-256")));
        // clang-format on
        setLabelColor(m_strengthText, color);
    }
    m_passwordUnsupported->setText(view.passwordUnsupported.value_or(QString()));
    m_passwordUnsupported->setVisible(view.passwordUnsupported.has_value());
}

// Paints the window colour, then a purple tint over the top half that fades from 10 % to nothing.
// At the fixed height of 640 it ends at 320. The body and scroll area are transparent so that this
// stays visible behind the cards.
void CompressDialogView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Colors::windowBackground());
    QLinearGradient tint(0, 0, 0, height() / 2.0);
    tint.setColorAt(0, Colors::at(purple(), 0.10));
    tint.setColorAt(1, Qt::transparent);
    painter.fillRect(QRect(0, 0, width(), height() / 2), tint);
}

// Receives the keys the focused child does not use. Escape acts like the cancel button and is not
// passed on.
void CompressDialogView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        if (m_onCancel)
            m_onCancel();
        return;
    }
    // Handled here because a default button reacts to this key inside a QDialog, and this form is
    // a plain widget. Both the main and the keypad key count. While the choices cannot be used,
    // the key is swallowed without any effect.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (m_compress->isEnabled() && m_onConfirm)
            m_onConfirm();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace qb

#include "moc_CompressDialogView.cpp"
