/*
 * Builds the widgets for the password, unreadable and empty states of the preview, plus the
 * overlay shown while an entry is being prepared. Each builder creates a child of the view, fills
 * it and returns it; placing it and choosing which one to show is left to the caller. The texts
 * come from the stored result, so result() must be usable before a builder runs. The three state
 * builders share one pattern: a column opened with a stretch by the helper and closed with a
 * second stretch by the builder.
 */
#include "PreviewView.h"

#include "Colors.h"
#include "Fonts.h"
#include "Loc.h"
#include "Material.h"
#include "PreviewLabels.h"
#include "Symbols.h"

#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QVBoxLayout>

namespace qb {
using namespace previewlabels;
namespace {

// A column of items centred in the area below the header.
QWidget *centredColumn(QWidget *parent, int spacing, QVBoxLayout **column)
{
    // Hands back two things: the box as the return value and its layout through the out parameter.
    // Only the top stretch is added here. The caller must add the matching one after its last
    // item, or the content sinks to the bottom instead of sitting in the middle.
    auto *box = new QWidget(parent);
    *column = new QVBoxLayout(box);
    (*column)->setSpacing(spacing);
    (*column)->setContentsMargins(20, 20, 20, 20);
    (*column)->addStretch();
    return box;
}

// Wrapping lets long text, such as an error message, grow downwards instead of forcing the window
// wider.
QLabel *centredText(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    QLabel *label = textLabel(text, font, color, parent);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    return label;
}

} // namespace

QWidget *PreviewView::makePasswordView()
{
    QVBoxLayout *column = nullptr;
    QWidget *box = centredColumn(this, 14, &column);
    const QColor orange = Colors::system(SystemColor::orange);
    auto *badge = new QLabel(box);
    // The pixmap is sized in device pixels and then given the ratio, so drawing below stays in
    // logical units. At a ratio of 2 it holds 192 × 192 pixels, yet the circle is still drawn as
    // 96 × 96 and looks sharp.
    QPixmap circle(96 * devicePixelRatioF(), 96 * devicePixelRatioF());
    circle.setDevicePixelRatio(devicePixelRatioF());
    // A new QPixmap has undefined content, so it is cleared before the antialiased circle is
    // blended onto it.
    circle.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixmap is handed to the label; a pixmap
        // should not be copied while a painter is active on it.
        QPainter painter(&circle);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Colors::at(orange, 0.15));
        painter.drawEllipse(QRectF(0, 0, 96, 96));
        drawSymbol(painter, QRectF(0, 0, 96, 96), QStringLiteral("lock.fill"), 44, orange);
    }
    badge->setPixmap(circle);
    column->addWidget(badge, 0, Qt::AlignHCenter);
    column->addWidget(centredText(localized(QStringLiteral("File nén có mật khẩu")), uiFont(17, QFont::Bold),
                                  Colors::primary(), box));
    column->addWidget(centredText(
        localized(QStringLiteral(
            "Nội dung được mã hoá nên không thể xem trước.\nHãy giải nén bằng một chương trình nén hỗ trợ mật khẩu để xem các tệp bên trong.")),
        uiFont(12), Colors::secondary(), box));
    // An archive may list some names before the encrypted part stops it. With 12 items the line
    // reports 12; with none it is left out rather than showing a zero.
    if (!result().items.isEmpty()) {
        QLabel *count = centredText(localizedCount(QStringLiteral("Đọc được tên %@ mục trước khi gặp phần mã hoá."),
                                                   result().items.size(), {QString::number(result().items.size())}),
                                    uiFont(10.5), Colors::tertiary(), box);
        count->setObjectName(QStringLiteral("passwordCount"));
        column->addWidget(count);
    }
    column->addStretch();
    return box;
}

QWidget *PreviewView::makeUnreadableView()
{
    QVBoxLayout *column = nullptr;
    QWidget *box = centredColumn(this, 10, &column);
    column->addWidget(
        symbolLabel(QStringLiteral("exclamationmark.triangle"), 40, Colors::system(SystemColor::orange), box), 0,
        Qt::AlignHCenter);
    column->addWidget(centredText(localized(QStringLiteral("Không đọc được nội dung")), uiFont(13, QFont::DemiBold),
                                  Colors::primary(), box));
    // Without an error message the label stays in the column with empty text, so code that looks
    // it up by object name still finds it.
    QLabel *detail = centredText(result().errorMessage.value_or(QString()), uiFont(11.5), Colors::secondary(), box);
    detail->setObjectName(QStringLiteral("errorDetail"));
    detail->setTextFormat(Qt::PlainText); // the library's words, shown as they are
    column->addWidget(detail);
    column->addStretch();
    return box;
}

QWidget *PreviewView::makeEmptyView()
{
    QVBoxLayout *column = nullptr;
    QWidget *box = centredColumn(this, 10, &column);
    column->addWidget(symbolLabel(QStringLiteral("tray"), 44, Colors::secondary(), box, QFont::Light), 0,
                      Qt::AlignHCenter);
    // The same state serves folders and archives; only the title differs.
    QLabel *title = centredText(
        localized(result().isArchive ? QStringLiteral("File nén trống") : QStringLiteral("Thư mục trống")),
        uiFont(13, QFont::DemiBold), Colors::secondary(), box);
    title->setObjectName(QStringLiteral("emptyTitle"));
    column->addWidget(title);
    column->addStretch();
    return box;
}

// Unlike the state boxes, the overlay takes its size from its content and has its own background,
// since it lies over other widgets.
QWidget *PreviewView::makePreparingOverlay()
{
    auto *overlay = new QWidget(this);
    overlay->setObjectName(QStringLiteral("preparingOverlay"));
    overlay->setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps the fill and the rounded corners off the child widgets. HexArgb writes
    // the alpha first, so a translucent material keeps its transparency.
    overlay->setStyleSheet(QStringLiteral("#preparingOverlay { background: %1; border-radius: 12px; }")
                               .arg(materialFill(Material::popover).name(QColor::HexArgb)));
    auto *column = new QVBoxLayout(overlay);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(10);
    auto *spinner = new QProgressBar(overlay);
    // Equal minimum and maximum of 0 turn the bar into a busy indicator with no percentage.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedHeight(6);
    column->addWidget(spinner);
    column->addWidget(
        textLabel(localized(QStringLiteral("Đang chuẩn bị xem trước…")), uiFont(12), Colors::secondary(), overlay));
    // Fits the overlay to its layout now, so it has a real size before it is positioned.
    overlay->adjustSize();
    return overlay;
}
} // namespace qb
