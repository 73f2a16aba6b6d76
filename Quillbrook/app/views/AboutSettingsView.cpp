/*
 * Builds the About pane as three stacked parts: a gradient banner with icon, version and copy
 * button, a card of label and value rows, and a card with a row for each feature module. The
 * constructor does all the layout; afterwards only the copy button's face and the memory value
 * change. The button runs through copyVersionInfo and setCopied, with a scheduled call putting the
 * idle face back. The module buttons switch panes through the shared SettingsRouter.
 */
#include "AboutSettingsView.h"

#include "AppIcon.h"
#include "BundleInfo.h"
#include "Colors.h"
#include "Controls.h"
#include "IconTile.h"
#include "InfoRow.h"
#include "Loc.h"
#include "MemoryFootprint.h"
#include "Runtime.h"
#include "SettingsCard.h"
#include "SettingsRouter.h"
#include "Shapes.h"
#include "Symbols.h"
#include "VersionInfo.h"
#include "ViewText.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace qb {
namespace {

class Banner final : public QWidget
{
public:
    explicit Banner(QWidget *parent)
        : QWidget(parent)
    { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(continuousRect(rect(), 14),
                         linearGradient(rect(), Colors::at(Colors::system(SystemColor::indigo), 0.14),
                                        Colors::at(Colors::system(SystemColor::blue), 0.06),
                                        GradientDirection::topLeftToBottomRight));
    }
};

// An 84 pixel icon in a 102 pixel square. Drawn at (9, 6), it leaves 9 pixels at each side, 6
// above and 12 below, with more room below because the shadow is shifted 3 pixels down. makeBanner
// subtracts these same numbers, so change them together.
class BigAppIcon final : public QWidget
{
public:
    explicit BigAppIcon(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(84 + 18, 84 + 18);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF icon(9, 6, 84, 84);
        drawShadow(painter, continuousRect(icon.adjusted(5, 5, -5, -5), 18), QColor(0, 0, 0, 38), 6, QPointF(0, 3));
        painter.drawPixmap(icon.topLeft(), appIconPixmap(84));
    }
};

QString bundleIdentifier()
{
    const QString id = appBundleIdentifier();
    // An empty identifier is shown as a question mark so that its row in the info card is not
    // blank.
    return id.isEmpty() ? QStringLiteral("?") : id;
}

} // namespace

QString moduleCaption(SettingsPane pane)
{
    switch (pane) {
    case SettingsPane::quickSearch:
        return localized(QStringLiteral("Tìm file theo tên trong thư mục đang mở hoặc cả ổ đĩa"));
    case SettingsPane::tallowin:
        return localized(QStringLiteral("Xem trước cửa sổ trên Dock, chuyển cửa sổ bằng Alt+Tab"));
    case SettingsPane::brisknav:
        return localized(QStringLiteral("Đưa hộp thoại Open/Save tới thư mục trình quản lý file bạn click"));
    case SettingsPane::lantern: return localized(QStringLiteral("Xem nhanh thư mục và file nén bằng phím Space"));
    case SettingsPane::dropShelf: return localized(QStringLiteral("Mới: kệ tạm để gom file rồi kéo thả sang app khác"));
    case SettingsPane::donut: return localized(QStringLiteral("Mới: vòng tròn chuyển đổi định dạng ngay khi kéo file"));
    // Panes without a caption give a null string; makeModulesCard asks only for the six named
    // above.
    default: return QString();
    }
}

// The first memory reading is taken in the initialiser list because makeInfoCard, called below,
// puts m_memory into its last row.
AboutSettingsView::AboutSettingsView(QWidget *parent)
    : QWidget(parent)
    , m_memory(footprintText())
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(22);
    column->addWidget(makeBanner());
    column->addWidget(makeInfoCard());
    column->addWidget(makeModulesCard());
}

QWidget *AboutSettingsView::makeBanner()
{
    auto *banner = new Banner(this);
    auto *row = new QHBoxLayout(banner);
    // Takes the icon widget's built-in margins off the 18 pixel padding, so the visible icon, not
    // its widget, sits 18 pixels from the banner's edges: 9 + 9 on the left, 12 + 6 above, 6 + 12
    // below. The spacing to the texts is reduced in the same way.
    row->setContentsMargins(18 - 9, 18 - 6, 18, 18 - 12);
    row->setSpacing(18 - 9);
    row->addWidget(new BigAppIcon(banner));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(6);
    texts->addStretch(1);
    texts->addWidget(makeLabel(appDisplayName(), uiFont(26, QFont::Bold), Colors::primary(), banner));
    texts->addWidget(makeLabel(localizedFormat(QStringLiteral("Phiên bản %@ (build %@)"), {appVersion(), appBuild()}),
                               uiFont(13), Colors::secondary(), banner));
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_copy = makeSmallButton(QString(), banner);
    m_copy->setObjectName(QStringLiteral("copyVersion"));
    connect(m_copy, &QPushButton::clicked, this, &AboutSettingsView::copyVersionInfo);
    buttons->addWidget(m_copy);
    buttons->addStretch(1);
    texts->addLayout(buttons);
    texts->addStretch(1);
    row->addLayout(texts, 1);
    // The button was created without text; this gives it its idle text and icon, and must come
    // after m_copy is set.
    setCopied(false);
    return banner;
}

QWidget *AboutSettingsView::makeInfoCard()
{
    auto *card = new SettingsCard(localized(QStringLiteral("Thông tin phiên bản")), QStringLiteral("info.circle"),
                                  std::nullopt, this);
    // The memory row must stay last, since showEvent finds it with m_infoRows.last(). The third
    // field is handed to InfoRow as its selectable flag, set here only for the bundle identifier.
    const QList<std::tuple<QString, QString, bool>> rows = {
        {localized(QStringLiteral("Tên ứng dụng")), appDisplayName(), false},
        {localized(QStringLiteral("Phiên bản")), appVersion(), false},
        {QStringLiteral("Build"), appBuild(), false},
        {QStringLiteral("Bundle ID"), bundleIdentifier(), true},
        {localized(QStringLiteral("Hệ điều hành")), osVersionText(), false},
        {localized(QStringLiteral("Kiến trúc")), architectureText(), false},
        {localized(QStringLiteral("RAM đang dùng")), m_memory, false},
    };
    for (int i = 0; i < rows.size(); ++i) {
        if (i > 0)
            card->addRow(new RowDivider(card));
        const auto &[label, value, selectable] = rows[i];
        auto *row = new InfoRow(label, value, selectable, card);
        m_infoRows.append(row);
        card->addRow(row);
    }
    return card;
}

QWidget *AboutSettingsView::makeModulesCard()
{
    auto *card = new SettingsCard(localized(QStringLiteral("Các mô-đun")), QStringLiteral("square.stack.3d.up"),
                                  std::nullopt, this);
    bool first = true;
    // The order of this list is the order on the card, and each pane here needs a case in
    // moduleCaption to get a caption.
    for (SettingsPane pane : {SettingsPane::quickSearch, SettingsPane::tallowin, SettingsPane::brisknav,
                              SettingsPane::lantern, SettingsPane::dropShelf, SettingsPane::donut}) {
        if (!first)
            card->addRow(new RowDivider(card));
        first = false;
        auto *row = new QWidget(card);
        auto *layout = new QHBoxLayout(row);
        auto *tile = new IconTile(paneSymbol(pane), paneTint(pane), 26, row);
        const int m = tile->shadowMargin();
        // Padding and spacing count from the drawn tile, so the margin its widget keeps for a
        // shadow is taken off. With a margin of 4, the left is 4, top and bottom are 5 and the
        // spacing is 6.
        layout->setContentsMargins(8 - m, 7 - m + 2, 8, 7 - m + 2);
        layout->setSpacing(10 - m);
        layout->addWidget(tile);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addWidget(makeLabel(paneTitle(pane), uiFont(12.5, QFont::DemiBold), Colors::primary(), row));
        texts->addWidget(makeLabel(moduleCaption(pane), uiFont(11), Colors::secondary(), row));
        layout->addLayout(texts, 1);
        QPushButton *open = makeSmallButton(localized(QStringLiteral("Cài đặt")), row);
        // The pane is captured by value, as the loop variable is gone by the time the button is
        // pressed.
        connect(open, &QPushButton::clicked, this, [pane] { SettingsRouter::shared().setPane(pane); });
        m_moduleButtons.insert(pane, open);
        layout->addWidget(open);
        card->addRow(row);
    }
    return card;
}

void AboutSettingsView::copyVersionInfo()
{
    // The clipboard takes ownership of this object, so it is not deleted here.
    auto *mime = new QMimeData;
    mime->setText(versionSummaryText());
    QGuiApplication::clipboard()->setMimeData(mime);
    // A second press 1.5 s after the first keeps the copied face for only 0.5 s more, because the
    // first press's reset still runs at 2 s.
    setCopied(true);
    // Each press queues its own reset; a later press does not extend an earlier one.
    scheduler().after(kCopiedDuration, this, [this] { setCopied(false); });
}

// Changes the flag, text and icon together, so isCopied() agrees with what the button shows.
void AboutSettingsView::setCopied(bool copied)
{
    m_copied = copied;
    m_copy->setText(localized(copied ? QStringLiteral("Đã sao chép") : QStringLiteral("Sao chép thông tin phiên bản")));
    m_copy->setIcon(QIcon(symbolPixmap(copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"), 11,
                                       Colors::primary(), QFont::Normal, 2.0)));
}

void AboutSettingsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Nothing updates the reading while the pane stays visible, so it is taken again at each show
    // and written straight into the existing label.
    m_memory = footprintText();
    if (!m_infoRows.isEmpty())
        m_infoRows.last()->valueLabel()->setText(m_memory);
}

} // namespace qb

#include "moc_AboutSettingsView.cpp"
