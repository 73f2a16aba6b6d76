/*
 * Draws the update window's content and turns its button clicks into calls on the checker. The
 * constructor builds the lasting header, subscribes to phaseChanged and shows the current phase at
 * once. From then on each phase enters through showPhase, which either refreshes the download row
 * in place or has rebuild replace the whole body. rebuild asks updateViewState which rows apply
 * and appends them to m_rows from top to bottom. The add methods therefore rely on m_body and
 * m_rows being fresh, and the pointers to the progress widgets and default button are valid only
 * for the current body.
 */
#include "UpdateView.h"

#include "BundleInfo.h"
#include "Colors.h"
#include "Fonts.h"
#include "Loc.h"
#include "Shapes.h"
#include "SpinnerView.h"
#include "UpdateChecker.h"
#include "UpdateSettings.h"
#include "UpdateStatusBox.h"
#include "UpdateViewState.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

namespace qb {
namespace {

// Writes a colour in style sheet syntax, with red, green and blue as 0 to 255 and alpha as a
// fraction from 0 to 1.
QString rgba(const QColor &color)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alphaF());
}

// The colour goes into the label's own palette, and the text is plain so that a version string or
// translation is never read as markup. The parent owns the returned label.
QLabel *label(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *out = new QLabel(text, parent);
    out->setFont(font);
    out->setTextFormat(Qt::PlainText);
    QPalette palette = out->palette();
    palette.setColor(QPalette::WindowText, color);
    out->setPalette(palette);
    return out;
}

// The application icon with its soft shadow.
class HeaderIcon final : public QWidget
{
public:
    HeaderIcon(const QIcon &icon, QWidget *parent)
        : QWidget(parent)
        , m_icon(icon)
    {
        // The frame is 60 px square; the 6 px below it leave room for the shadow, which is shifted
        // down by 3 px.
        setFixedSize(60, 66);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF frame(0, 0, 60, 60);
        QPainterPath shape;
        // The shadow's outline is inset by 4 px on each side, giving a 52 px square with rounded
        // corners. It is drawn first so that the icon covers it.
        shape.addRoundedRect(frame.adjusted(4, 4, -4, -4), 12, 12);
        drawShadow(painter, shape, QColor(0, 0, 0, 38), 6, QPointF(0, 3));
        m_icon.paint(&painter, frame.toRect());
    }

private:
    QIcon m_icon;
};

// The header's strip: the accent at 10 % fading to clear.
class HeaderBackground final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QRectF area(rect());
        painter.fillRect(
            area,
            linearGradient(area, Colors::at(Colors::accent(), 0.10), Qt::transparent, GradientDirection::topToBottom));
    }
};

} // namespace

UpdateView::UpdateView(UpdateChecker &checker, const QIcon &icon, QWidget *parent)
    : QWidget(parent)
    , m_checker(checker)
{
    setObjectName(QStringLiteral("UpdateView"));
    setFixedWidth(kWidth);
    auto *header = new HeaderBackground(this);
    auto *headerLine = new QHBoxLayout(header);
    headerLine->setContentsMargins(22, 22, 22, 22);
    headerLine->setSpacing(14);
    headerLine->addWidget(new HeaderIcon(icon, header));
    auto *nameBlock = new QWidget(header);
    auto *names = new QVBoxLayout(nameBlock);
    names->setContentsMargins(0, 0, 0, 0);
    names->setSpacing(3);
    // The labels start as children of the header; adding them to this layout moves them into
    // nameBlock.
    names->addWidget(label(appDisplayName(), uiFont(13, QFont::DemiBold), Colors::primary(), header));
    QLabel *version = label(localizedFormat(QStringLiteral("Phiên bản đang dùng: %@"), {appVersion()}), uiFont(10),
                            Colors::secondary(), header);
    version->setObjectName(QStringLiteral("runningVersion"));
    names->addWidget(version);
    headerLine->addWidget(nameBlock, 0, Qt::AlignVCenter);
    headerLine->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header);
    // Ties the view's size to the layout's size hint, so the view grows or shrinks by itself
    // whenever rebuild swaps the rows.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(&checker, &UpdateChecker::phaseChanged, this, &UpdateView::showPhase);
    // The signal reports only later changes, so the phase the checker is already in has to be
    // shown by hand.
    showPhase(checker.phase());
}

QPushButton *UpdateView::defaultButton() const
{
    return m_default;
}

// The short path needs the progress label and bar to exist, which holds only while the rows on
// screen are those of a download. The first downloading phase after another kind therefore goes
// through rebuild, and later ones only change the numbers.
void UpdateView::showPhase(const UpdatePhase &phase)
{
    // A running download moves its line and bar only; anything else gets its own rows.
    if (m_built && phase.kind() == UpdatePhase::Kind::downloading && m_shownKind == phase.kind()) {
        setDownload(phase.fraction());
        return;
    }
    rebuild(phase);
}

void UpdateView::rebuild(const UpdatePhase &phase)
{
    if (m_body) {
        // A button of the old rows may be the one whose click led here: let it return first.
        m_body->hide();
        // Until the deletion runs, the old body is still an item of the outer layout. Being
        // hidden, it takes no space beside its replacement, and the layout drops it once it is
        // destroyed.
        m_body->deleteLater();
    }
    // These point into the old body and would dangle after its deletion. Only the rows added below
    // set them again, so they stay null for phases without a progress bar or default button.
    m_progressText = nullptr;
    m_progressBar = nullptr;
    m_default = nullptr;
    m_body = new QWidget(this);
    // Holds the width at kWidth whatever the rows contain, since the outer layout sizes the view
    // from its children.
    m_body->setFixedWidth(kWidth);
    m_rows = new QVBoxLayout(m_body);
    m_rows->setContentsMargins(22, 0, 22, 22);
    m_rows->setSpacing(14);
    const UpdateViewState state = updateViewState(phase);
    if (state.offer)
        addOffer(phase.release());
    if (state.progress)
        addDownload(phase.fraction());
    if (state.spinner)
        addSpinnerLine(localized(state.spinnerText));
    if (state.idleNotice)
        addIdleNotice();
    if (state.statusBox)
        addStatusBox(state.success,
                     state.success ? localized(QStringLiteral("Bạn đang dùng phiên bản mới nhất.")) : phase.message());
    // closeButton gates the whole button line: the product page and check buttons appear only
    // together with it. An offer adds its own buttons in addOffer, while downloading and
    // installing show none.
    if (state.closeButton)
        addButtons(state);
    static_cast<QVBoxLayout *>(layout())->addWidget(m_body);
    m_body->show();
    m_shownKind = phase.kind();
    m_built = true;
    // Focus goes to the install button for an offer and to the close button for an up-to-date or
    // failed result. The other phases have no default, so focus is not set here.
    if (m_default)
        m_default->setFocus();
}

QPushButton *UpdateView::addButton(QLayout *line, const QString &name, const QString &title)
{
    auto *button = new QPushButton(title, m_body);
    button->setObjectName(name);
    // Push buttons in a dialog are auto-default, so Return could press whichever has focus.
    // Turning that off leaves Return to the button marked with setDefault.
    button->setAutoDefault(false);
    // The style pads a button only up to its minimum width: longer words (English) would touch
    // its edges.
    constexpr int kSidePadding = 14;
    // A title 100 px wide gives a minimum of 128 px.
    button->setMinimumWidth(button->fontMetrics().horizontalAdvance(title) + 2 * kSidePadding);
    line->addWidget(button);
    return button;
}

void UpdateView::addOffer(const ReleaseInfo &release)
{
    auto *title = new QHBoxLayout;
    title->setSpacing(8);
    QLabel *heading
        = label(localized(QStringLiteral("Đã có phiên bản mới")), uiFont(15, QFont::Bold), Colors::primary(), m_body);
    heading->setObjectName(QStringLiteral("offerTitle"));
    title->addWidget(heading);
    QLabel *badge = label(release.version, uiFont(12, QFont::Bold), Colors::accent(), m_body);
    badge->setObjectName(QStringLiteral("versionBadge"));
    badge->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 9px; padding: 2px 8px; }")
                             .arg(rgba(Colors::accent()), rgba(Colors::at(Colors::accent(), 0.15))));
    title->addWidget(badge);
    title->addStretch();
    m_rows->addLayout(title);

    // Without notes the heading is left out too, so no empty block or extra spacing appears.
    if (!release.notes.isEmpty()) {
        auto *block = new QVBoxLayout;
        block->setSpacing(6);
        block->addWidget(
            label(localized(QStringLiteral("Có gì mới")), uiFont(10, QFont::DemiBold), Colors::secondary(), m_body));
        auto *notes = new QPlainTextEdit(release.notes, m_body);
        notes->setObjectName(QStringLiteral("notes"));
        notes->setReadOnly(true);
        // Must follow setReadOnly, which writes the interaction flags itself and would overwrite
        // this choice.
        notes->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        notes->setFont(uiFont(12));
        // The height is fixed so that long notes scroll instead of stretching the window.
        notes->setFixedHeight(160);
        notes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        notes->setStyleSheet(
            QStringLiteral(
                "QPlainTextEdit { background: %1; border: 1px solid %2; border-radius: 10px; padding: 10px; }")
                .arg(rgba(Colors::controlBackground()), rgba(Colors::at(Colors::primary(), 0.08))));
        block->addWidget(notes);
        m_rows->addLayout(block);
    }

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 4, 0, 0);
    QPushButton *skip = addButton(buttons, QStringLiteral("skipButton"), localized(QStringLiteral("Bỏ qua bản này")));
    buttons->addStretch();
    QPushButton *later = addButton(buttons, QStringLiteral("laterButton"), localized(QStringLiteral("Để sau")));
    QPushButton *install
        = addButton(buttons, QStringLiteral("installButton"), localized(QStringLiteral("Cài đặt bản cập nhật")));
    install->setDefault(true);
    install->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 6px; "
                       "padding: 4px 12px; }")
            .arg(rgba(Colors::accent())));
    m_default = install;
    // The lambdas hold their own copy of the release, because the reference passed in belongs to
    // the phase and need not outlive this call, while a click comes later.
    connect(skip, &QPushButton::clicked, this, [this, release] { m_checker.skipVersion(release); });
    connect(later, &QPushButton::clicked, this, [this] { m_checker.closeWindow(); });
    connect(install, &QPushButton::clicked, this, [this, release] { m_checker.installUpdate(release); });
    m_rows->addLayout(buttons);
}

void UpdateView::addDownload(double fraction)
{
    m_progressText = label(QString(), uiFont(12), Colors::primary(), m_body);
    m_progressText->setObjectName(QStringLiteral("progressText"));
    m_progressBar = new QProgressBar(m_body);
    m_progressBar->setObjectName(QStringLiteral("progressBar"));
    // A thousand steps let the bar move in tenths of a percent, finer than the whole percent in
    // the text.
    m_progressBar->setRange(0, 1000);
    m_progressBar->setTextVisible(false);
    m_progressBar->setFixedHeight(6);
    m_rows->addWidget(m_progressText);
    m_rows->addWidget(m_progressBar);
    // The label was created empty, so this first call supplies both its text and the bar's
    // position.
    setDownload(fraction);
}

// Requires the widgets made by addDownload. A fraction of 0.4567 shows 45 % and sets the bar to
// 456; values outside 0 to 1 are clamped, so 1.2 shows 100 % and a full bar.
void UpdateView::setDownload(double fraction)
{
    m_progressText->setText(
        localizedFormat(QStringLiteral("Đang tải bản cập nhật… %@%"), {QString::number(downloadPercent(fraction))}));
    m_progressBar->setValue(int(std::clamp(fraction, 0.0, 1.0) * 1000));
}

void UpdateView::addSpinnerLine(const QString &text)
{
    auto *line = new QHBoxLayout;
    line->setSpacing(10);
    line->addWidget(new SpinnerView(m_body));
    QLabel *words = label(text, uiFont(13), Colors::primary(), m_body);
    words->setObjectName(QStringLiteral("spinnerText"));
    line->addWidget(words);
    line->addStretch();
    m_rows->addLayout(line);
}

void UpdateView::addIdleNotice()
{
    auto *line = new QHBoxLayout;
    line->setSpacing(10);
    QLabel *words
        = label(localized(QStringLiteral("Không có kiểm tra nào đang chạy.")), uiFont(13), Colors::secondary(), m_body);
    words->setObjectName(QStringLiteral("idleText"));
    line->addWidget(words);
    line->addStretch();
    m_rows->addLayout(line);
}

// One flag picks both symbol and colour, so they cannot disagree. The text must already be final:
// rebuild passes a localized sentence on success and the phase's own message on failure.
void UpdateView::addStatusBox(bool success, const QString &text)
{
    auto *box = new UpdateStatusBox(m_body);
    box->setObjectName(QStringLiteral("statusBox"));
    box->setStatus(success ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("exclamationmark.triangle.fill"),
                   Colors::system(success ? SystemColor::green : SystemColor::orange), text);
    m_rows->addWidget(box);
}

void UpdateView::addButtons(const UpdateViewState &state)
{
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 4, 0, 0);
    if (state.productPageButton) {
        QPushButton *page
            = addButton(buttons, QStringLiteral("productPageButton"), localized(QStringLiteral("Xem trang phần mềm")));
        // The address is read at the click, not when the row is built.
        connect(page, &QPushButton::clicked, this, [] { QDesktopServices::openUrl(UpdateSettings::productPageURL()); });
    }
    if (state.checkNowButton) {
        QPushButton *check
            = addButton(buttons, QStringLiteral("checkNowButton"), localized(QStringLiteral("Kiểm tra ngay")));
        connect(check, &QPushButton::clicked, this, [this] { m_checker.checkNow(); });
    }
    // The stretch pushes the close button to the right edge, leaving the optional buttons on the
    // left.
    buttons->addStretch();
    QPushButton *close = addButton(buttons, QStringLiteral("closeButton"), localized(QStringLiteral("Đóng")));
    connect(close, &QPushButton::clicked, this, [this] { m_checker.closeWindow(); });
    // While idle or checking the close button is present but not the default, so defaultButton()
    // returns null.
    if (state.closeIsDefault) {
        close->setDefault(true);
        m_default = close;
    }
    m_rows->addLayout(buttons);
}

} // namespace qb

#include "moc_UpdateView.cpp"
