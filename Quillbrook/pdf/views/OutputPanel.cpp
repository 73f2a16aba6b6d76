/*
 * Builds the card's controls once and then keeps them in step with the model. A click or an edit
 * goes to the saver; the saver's signals, with those of the estimator, the document and the
 * selection, lead back to refresh(), which rewrites the status and note, enables the buttons and
 * repaints the level rows. The rows read the chosen level and the figures from the model while
 * painting, so a repaint is all they need. The name field and the reveal box have their own
 * two-way connections instead.
 */
#include "OutputPanel.h"

#include "Colors.h"
#include "Fonts.h"
#include "Localized.h"
#include "PDFCompressor.h"
#include "PDFMergeModel.h"
#include "PDFMergeViewState.h"
#include "Shapes.h"
#include "Symbols.h"
#include "ViewText.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <algorithm>

namespace qb {

namespace {

// One compression level: radio mark, title and detail, saving and size. The model decides
// which is chosen; the row only draws it.
class LevelRow final : public QAbstractButton
{
public:
    LevelRow(PDFMergeModel &model, PDFCompressLevel level, QWidget *parent)
        : QAbstractButton(parent)
        , m_model(model)
        , m_level(level)
    {
        setFixedHeight(36);
        setCursor(Qt::PointingHandCursor);
    }
    // An ellipsis stands in until the estimator has a figure for the level.
    QString sizeText() const { return m_model.estimator().estimateText(m_level).value_or(QStringLiteral("…")); }
    QString savingText() const
    {
        const auto saving = m_model.estimator().estimateSaving(m_level);
        return saving ? MergeViewState::savingText(*saving) : QString();
    }

protected:
    // Lays out the first line from right to left: the size in a fixed column, the saving at its
    // measured width, then the title in what is left. In a row 300 wide the size starts at 300 - 8
    // - 72 = 220, so without a saving the title may run from 30 to 216.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool chosen = m_model.saver().compression() == m_level;
        const QRectF whole = rect();
        if (chosen)
            p.fillPath(continuousRect(whole, 8), Colors::at(Colors::accent(), 0.12));
        const QRectF mark(8, 0, 14, whole.height());
        drawSymbol(p, mark, chosen ? QStringLiteral("largecircle.fill.circle") : QStringLiteral("circle"), 12,
                   chosen ? Colors::accent() : Colors::secondary());
        // The figures share the title's line, so the detail below keeps the row's whole width.
        const qreal sizeWidth = 72;
        const QFont sizeFont = uiFont(11, QFont::DemiBold, FontDesign::rounded);
        p.setFont(sizeFont);
        p.setPen(chosen ? Colors::accent() : Colors::primary());
        const QRectF size(whole.width() - 8 - sizeWidth, 3, sizeWidth, 16);
        p.drawText(size, Qt::AlignRight | Qt::AlignVCenter, sizeText());
        qreal textRight = size.left() - 4;
        if (const QString saving = savingText(); !saving.isEmpty()) {
            const QFont savingFont = uiFont(10, QFont::DemiBold);
            const qreal w = QFontMetricsF(savingFont).horizontalAdvance(saving) + 2;
            p.setFont(savingFont);
            p.setPen(Colors::system(SystemColor::green));
            p.drawText(QRectF(textRight - w, 3, w, 16), Qt::AlignRight | Qt::AlignVCenter, saving);
            // The title gives way to the saving and a gap of 8: a saving that measures 30 has w =
            // 32, and the title ends 40 earlier.
            textRight -= w + 8;
        }
        p.setFont(uiFont(11.5, chosen ? QFont::DemiBold : QFont::Normal));
        p.setPen(Colors::primary());
        p.drawText(QRectF(textLeft(), 3, textRight - textLeft(), 16), Qt::AlignLeft | Qt::AlignVCenter,
                   PDFCompressLevels::title(m_level));
        p.setFont(detailFont());
        p.setPen(Colors::secondary());
        p.drawText(QRectF(textLeft(), 19, detailWidth(), 14), Qt::AlignLeft | Qt::AlignVCenter, shownDetail());
    }

public:
    // The detail line as drawn: cut only when the row is narrower than its words.
    QString shownDetail() const
    {
        return QFontMetrics(detailFont()).elidedText(PDFCompressLevels::detail(m_level), Qt::ElideRight, detailWidth());
    }

private:
    // Shared by drawing and elision: both must use the same font, or the text would be cut at the
    // wrong place.
    static QFont detailFont() { return uiFont(9.5); }
    static qreal textLeft() { return 8 + 14 + 8; } // after the radio mark
    // The detail stops 8 short of the right edge: a row 300 wide leaves 300 - 8 - 30 = 262.
    int detailWidth() const { return int(width() - 8 - textLeft()); }

private:
    PDFMergeModel &m_model;
    PDFCompressLevel m_level;
};

// The accent is read once, when the button is made, and written into the style sheet as #RRGGBB
// text, which carries no alpha.
QPushButton *prominent(const QString &title, QWidget *parent)
{
    auto *button = new QPushButton(title, parent);
    button->setFont(uiFont(13, QFont::DemiBold));
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border-radius: 7px; padding: 7px 14px; }"
                       "QPushButton:disabled { background: rgba(0,0,0,30); color: rgba(0,0,0,90); }")
            .arg(Colors::accent().name()));
    return button;
}

} // namespace

OutputPanel::OutputPanel(PDFMergeModel &model, QWidget *parent)
    : CardBackground(14, parent)
    , m_model(model)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14 + kShadowMargin, 14 + kShadowMargin, 14 + kShadowMargin, 14 + kShadowMargin);
    layout->setSpacing(10);

    auto *compression = new QVBoxLayout;
    compression->setSpacing(4);
    auto *header = new QHBoxLayout;
    header->addWidget(
        makeLabel(localized(QStringLiteral("Nén dung lượng")), uiFont(11.5, QFont::DemiBold), Colors::primary(), this));
    header->addStretch();
    m_status = makeLabel(QString(), uiFont(10), Colors::secondary(), this);
    // Room for the longer status from the start, so a status set between layouts is never cut.
    const QFontMetrics statusMetrics(m_status->font());
    // Both texts are measured after translation, as either may be the longer in a given language.
    m_status->setMinimumWidth(
        std::max(statusMetrics.horizontalAdvance(localized(QStringLiteral("Đang ước tính…"))),
                 statusMetrics.horizontalAdvance(localized(QStringLiteral("≈ ước tính từ mẫu trang")))));
    m_status->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    header->addWidget(m_status);
    compression->addLayout(header);
    for (PDFCompressLevel level : PDFCompressLevels::allCases) {
        auto *row = new LevelRow(model, level, this);
        // The level is captured by value, since the loop variable is gone by the time of a click.
        // The click only sets the saver's level; the row is redrawn when compressionChanged
        // reaches refresh().
        connect(row, &QAbstractButton::clicked, this, [this, level] { m_model.saver().setCompression(level); });
        m_rows.insert(level, row);
        compression->addWidget(row);
    }
    m_note = makeWrappingLabel(QString(), uiFont(10.5), Colors::primary(), this);
    // The note's room is kept while it is hidden: the panel stands at the bottom of its pane, and
    // a note that came and went would move the level rows under the pointer that chose a level.
    QSizePolicy keepRoom = m_note->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    m_note->setSizePolicy(keepRoom);
    compression->addWidget(m_note);
    layout->addLayout(compression);

    auto *nameBlock = new QVBoxLayout;
    nameBlock->setSpacing(4);
    nameBlock->addWidget(makeLabel(localized(QStringLiteral("Tên file kết quả")), uiFont(11.5, QFont::DemiBold),
                                   Colors::primary(), this));
    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(4);
    m_name = new QLineEdit(model.saver().outputName(), this);
    m_name->setPlaceholderText(localized(QStringLiteral("Hợp nhất")));
    // textEdited fires for the user's typing but not for setText(), so a name written back from
    // the saver is not sent to it again.
    connect(m_name, &QLineEdit::textEdited, &model.saver(), &PDFMergeSaver::setOutputName);
    connect(&model.saver(), &PDFMergeSaver::outputNameChanged, this, [this] {
        // While the user types, the saver usually reports the text already in the field; calling
        // setText() then would move the cursor to the end.
        if (m_name->text() != m_model.saver().outputName())
            m_name->setText(m_model.saver().outputName());
    });
    nameRow->addWidget(m_name, 1);
    nameRow->addWidget(makeLabel(QStringLiteral(".pdf"), uiFont(12), Colors::secondary(), this));
    nameBlock->addLayout(nameRow);
    layout->addLayout(nameBlock);

    m_reveal = new QCheckBox(localized(QStringLiteral("Hiện file trong trình quản lý file sau khi lưu")), this);
    m_reveal->setFont(uiFont(11.5));
    m_reveal->setChecked(model.saver().openAfterSave());
    // setChecked() emits toggled only when the state changes, so this connection and the one back
    // from the saver settle instead of calling each other endlessly.
    connect(m_reveal, &QCheckBox::toggled, &model.saver(), &PDFMergeSaver::setOpenAfterSave);
    connect(&model.saver(), &PDFMergeSaver::openAfterSaveChanged, this,
            [this] { m_reveal->setChecked(m_model.saver().openAfterSave()); });
    layout->addWidget(m_reveal);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_extract = new QPushButton(
        QIcon(symbolPixmap(QStringLiteral("square.and.arrow.up.on.square"), 12, Colors::primary(), QFont::Normal, 2.0)),
        localized(QStringLiteral("Trích trang đã chọn")), this);
    m_extract->setToolTip(localized(QStringLiteral("Lưu riêng các trang đang chọn thành 1 file PDF mới")));
    // Both buttons call the same operation, with true here and false for the save button, and both
    // are disabled while the saver has a busy text.
    connect(m_extract, &QPushButton::clicked, this, [this] { m_model.saver().save(true); });
    buttons->addWidget(m_extract);
    buttons->addStretch();
    m_save = prominent(localized(QStringLiteral("Lưu PDF hợp nhất")), this);
    m_save->setIcon(QIcon(symbolPixmap(QStringLiteral("square.and.arrow.down"), 13, Qt::white, QFont::Normal, 2.0)));
    m_save->setToolTip(localized(QStringLiteral("Lưu file kết quả (Ctrl+S)")));
    connect(m_save, &QPushButton::clicked, this, [this] { m_model.saver().save(false); });
    buttons->addWidget(m_save);
    layout->addLayout(buttons);

    // Signals can share a loop only when their member pointers have one type, so the saver's and
    // the estimator's are connected separately.
    for (auto signal : {&PDFMergeSaver::compressionChanged, &PDFMergeSaver::busyTextChanged})
        connect(&model.saver(), signal, this, &OutputPanel::refresh);
    for (auto signal : {&PDFSizeEstimator::estimatesChanged, &PDFSizeEstimator::estimatingChanged,
                        &PDFSizeEstimator::estimateApproxChanged})
        connect(&model.estimator(), signal, this, &OutputPanel::refresh);
    connect(&model.document(), &PDFMergeDocument::edited, this, &OutputPanel::refresh);
    connect(&model.selection(), &PDFPageSelection::selectedChanged, this, &OutputPanel::refresh);
    // No signal has reached the panel yet, so the first texts and enabled states are set by hand.
    refresh();
}

QString OutputPanel::levelDetail(PDFCompressLevel level) const
{
    // The map holds base class pointers because LevelRow is local to this file; the cast is valid
    // because the constructor stores nothing but LevelRow objects. The level must be one of
    // allCases, as another has no row and the lookup would give null.
    return static_cast<LevelRow *>(m_rows.value(level))->shownDetail();
}

QString OutputPanel::sizeText(PDFCompressLevel level) const
{
    return static_cast<LevelRow *>(m_rows.value(level))->sizeText();
}

QString OutputPanel::savingText(PDFCompressLevel level) const
{
    return static_cast<LevelRow *>(m_rows.value(level))->savingText();
}

QString OutputPanel::estimateStatus() const
{
    return m_status->text();
}

void OutputPanel::refresh()
{
    // A run under way takes precedence: with both flags set the first text shows, and the sampling
    // note appears only once estimating has ended. With neither set the label is emptied but keeps
    // its minimum width.
    if (m_model.estimator().estimating())
        m_status->setText(localized(QStringLiteral("Đang ước tính…")));
    else if (m_model.estimator().estimateApprox())
        m_status->setText(localized(QStringLiteral("≈ ước tính từ mẫu trang")));
    else
        m_status->clear();
    // Looked up at every refresh, so installing Ghostscript while the window is open shows. The
    // text is kept while hidden, so its room is the room it takes when shown.
    const bool found = PDFCompressor::findGhostscript().has_value();
    m_note->setText(MergeViewState::ghostscriptNote(found));
    setLabelColor(m_note, found ? Colors::system(SystemColor::green) : Colors::system(SystemColor::orange));
    m_note->setVisible(m_model.saver().compression() != PDFCompressLevel::none);
    m_extract->setEnabled(MergeViewState::canExtract(m_model));
    m_save->setEnabled(MergeViewState::canSave(m_model));
    // as_const gives const iterators, which cannot detach the implicitly shared map. update() only
    // schedules a paint, so several signals in one turn of the event loop need not cost several
    // repaints.
    for (QAbstractButton *row : std::as_const(m_rows))
        row->update();
}

} // namespace qb

#include "moc_OutputPanel.cpp"
