/*
 * Paints a round drop menu as ring segments around a centre disc, reading hover, files and mode
 * from the model at paint time. The model's change signal schedules a repaint; paintEvent then
 * lays down the backing halo, the outer format ring if it is open, the preset segments and the
 * centre, so later passes cover earlier ones. The helpers for discs and fitted text leave the
 * painter's pen, brush or font changed, so callers set their own again before drawing. centreLines
 * chooses the message and paintCentre repeats its hover tests to style it, so the two must change
 * together.
 */
#include "DonutView.h"

#include "Colors.h"
#include "DonutModel.h"
#include "DonutSegmentShape.h"
#include "Fonts.h"
#include "Localized.h"
#include "Symbols.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <numbers>

namespace qb {
namespace {

using namespace DonutGeometry;

// Marks compression in the segments, the format ring and the centre text; unlike actionColor it
// does not follow the replace mode.
QColor purple()
{
    return Colors::system(SystemColor::purple);
}

// A soft shadow drawn as a few widening, fading copies of the outline.
void paintShadow(QPainter &painter, const QPainterPath &path, qreal opacity, qreal radius, QPointF shift)
{
    painter.save();
    painter.translate(shift);
    painter.setBrush(Qt::NoBrush);
    const int rings = 4;
    // Widest stroke first. The strokes overlap near the outline, so the darkness builds up there
    // and thins outwards: opacity 0.28 gives four passes of 0.07 each. A stroke straddles the
    // path, so radius 9 reaches 4.5 px beyond it, and the inner half is covered when the caller
    // fills the segment afterwards.
    for (int i = rings; i >= 1; --i) {
        QPen pen(Colors::at(Qt::black, opacity / rings), radius * i / rings);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        painter.drawPath(path);
    }
    painter.restore();
}

// A filled circle whose rim fades to nothing over the blur distance. The gradient runs to radius
// plus blur: diameter 454 with blur 18 gives 245 px, puts the nominal edge at 227 / 245, about
// 0.93, and keeps the colour solid up to about 0.85.
void paintDisc(QPainter &painter, QPointF centre, qreal diameter, const QColor &color, qreal blur)
{
    QRadialGradient gradient(centre, diameter / 2 + blur);
    const qreal edge = diameter / 2 / (diameter / 2 + blur);
    gradient.setColorAt(0, color);
    // The clamp keeps the stop inside the gradient's 0 to 1 range when the blur is large beside
    // the disc.
    gradient.setColorAt(std::max(0.0, edge - 0.08), color);
    gradient.setColorAt(1, Colors::at(color, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(centre, diameter / 2 + blur, diameter / 2 + blur);
}

// Text on one line in a box of the given width centred on a point; shrinks to 0.7 of its size
// before it is cut.
void paintLine(QPainter &painter, const QString &text, QFont font, const QColor &color, QPointF centre, qreal width)
{
    // pointSizeF() is -1 for a font sized in pixels, hence the fallback. Whichever number is found
    // is then applied as a pixel size.
    const qreal size = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize();
    for (qreal scale = 1.0; scale >= 0.7; scale -= 0.05) {
        // Truncated to whole pixels, so size 13 at scale 0.95 becomes 12; the floor of 1 is there
        // because Qt rejects a pixel size of zero.
        font.setPixelSize(std::max(1, int(size * scale)));
        if (QFontMetricsF(font).horizontalAdvance(text) <= width)
            break;
    }
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(color);
    // Returns the text unchanged if the loop found a size that fits; otherwise the smallest size
    // tried is still set and the end is replaced by an ellipsis.
    const QString shown = metrics.elidedText(text, Qt::ElideRight, width);
    painter.drawText(QRectF(centre.x() - width / 2, centre.y() - metrics.height() / 2, width, metrics.height()),
                     Qt::AlignCenter, shown);
}

// One message line of the centre stack, built by paintCentre so that it can be measured before it
// is drawn.
struct Line {
    Line(QString text, QFont font, QColor color, int maxLines = 1, QString symbol = {})
        : text(std::move(text))
        , font(std::move(font))
        , color(std::move(color))
        , maxLines(maxLines)
        , symbol(std::move(symbol))
    { }
    QString text;
    QFont font;
    QColor color;
    // Caps the measured height, so a longer wrapped text does not push the pill down.
    int maxLines;
    QString symbol; // drawn before the text
};

} // namespace

DonutView::DonutView(DonutModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setAcceptDrops(false);
    // update() merges several changes into one paint event; qOverload<> picks the version without
    // arguments.
    connect(&model, &DonutModel::changed, this, qOverload<>(&QWidget::update));
}

QSize DonutView::sizeHint() const
{
    return {kPanelSize, kPanelSize};
}

// Tint of a hovered conversion segment and of the centre disc. Without a model it falls back to
// the accent colour.
QColor DonutView::actionColor() const
{
    return m_model && m_model->replaceMode() ? Colors::system(SystemColor::orange) : Colors::accent();
}

QString DonutView::modePillText() const
{
    return m_model && m_model->replaceMode() ? localized(QStringLiteral("Alt Thay thế file gốc"))
                                             : localized(QStringLiteral("Shift Giữ file gốc"));
}

// Tests in order of priority: a hovered format, then no hovered preset, then the compress preset,
// then any other preset. The idle case yields three lines and the rest two; paintCentre relies on
// those positions. Empty once the model is gone.
QStringList DonutView::centreLines() const
{
    if (!m_model)
        return {};
    const DonutModel &model = *m_model;
    // An index outside the list counts as no hover, so index 5 with five formats gives nullopt
    // instead of an out-of-range access.
    const auto hoveredFormat
        = model.hoveredRing() && *model.hoveredRing() >= 0 && *model.hoveredRing() < model.ringFormats().size()
        ? std::optional(model.ringFormats().at(*model.hoveredRing()))
        : std::nullopt;
    const ConvertPreset *hovered = model.hovered() && *model.hovered() >= 0 && *model.hovered() < model.presets().size()
        ? &model.presets().at(*model.hovered())
        : nullptr;
    // Comes before the preset tests, so the format's text wins even if a preset is marked as
    // hovered too.
    if (hoveredFormat)
        return {localized(QStringLiteral("Nén thành")), label(*hoveredFormat)};
    if (!hovered) {
        const QString title = model.fileCount() == 1
            ? model.firstName()
            : localizedCount(QStringLiteral("%@ file"), model.fileCount(), {countText(model.fileCount())});
        return {title, model.categoryTitle(), localized(QStringLiteral("Thả lên 1 định dạng"))};
    }
    if (hovered->action.kind == ConvertAction::Kind::compressRing)
        return {localizedCount(QStringLiteral("Nén %@ file"), model.fileCount(), {countText(model.fileCount())}),
                localized(QStringLiteral("Rê ra vòng ngoài để chọn định dạng"))};
    const QString target = hovered->detail ? hovered->label + QStringLiteral(" · ") + *hovered->detail : hovered->label;
    return {localized(QStringLiteral("Chuyển sang")), target};
}

void DonutView::paintEvent(QPaintEvent *)
{
    // The QPointer turns null when the model is destroyed; the paint methods below dereference it
    // unchecked and depend on this return.
    if (!m_model)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(width() / 2.0, height() / 2.0);
    paintDisc(painter, centre, 454, Colors::at(Qt::black, 0.1), 18);
    // The ring needs both the flag and at least one format, so no empty purple halo appears.
    if (m_model->ringShown() && !m_model->ringFormats().isEmpty()) {
        paintDisc(painter, centre, 638, Colors::at(purple(), 0.1), 20);
        paintFormatSegments(painter, centre);
    }
    paintPresetSegments(painter, centre);
    paintCentre(painter, centre);
}

// Draws shadow, body and text for one segment at a time. The label angle is worked out here apart
// from the shape, so both must use the same index and count.
void DonutView::paintPresetSegments(QPainter &painter, QPointF centre)
{
    const QList<ConvertPreset> &presets = m_model->presets();
    const int count = int(presets.size());
    for (int k = 0; k < count; ++k) {
        const ConvertPreset &preset = presets.at(k);
        // An unset optional never equals an index, so no segment lights up when nothing is
        // hovered.
        const bool isHovered = m_model->hovered() == k;
        const bool isCompress = preset.action.kind == ConvertAction::Kind::compressRing;
        const DonutSegmentShape shape{k, count, kInnerRadius, kInnerOuterRadius + (isHovered ? kHoverGrowth : 0), 0};
        const QPainterPath path = shape.path(centre);
        paintShadow(painter, path, isHovered ? 0.28 : 0.14, isHovered ? 9 : 4, {0, 2});
        // The gradient spans the whole ring, not the single segment, so neighbouring segments
        // blend as parts of one surface.
        QLinearGradient fill(0, centre.y() - kInnerOuterRadius, 0, centre.y() + kInnerOuterRadius);
        const QColor lit = isCompress ? purple() : actionColor();
        fill.setColorAt(0, isHovered ? Colors::at(lit, 0.85) : Colors::at(Colors::windowBackground(), 0.97));
        fill.setColorAt(1, isHovered ? lit : Colors::at(Colors::controlBackground(), 0.9));
        painter.setBrush(fill);
        painter.setPen(isHovered ? QPen(Qt::NoPen) : QPen(Colors::at(Colors::primary(), 0.14), 1));
        painter.drawPath(path);

        const double angle = count > 1 ? k * 2 * std::numbers::pi / count : k * 2 * std::numbers::pi;
        const QPointF at = donutPoint(centre, angle, isHovered ? 152 : 148);
        const QColor text = isHovered ? QColor(Qt::white) : Colors::primary();
        const qreal labelSize = count >= 10 ? 13 : 15;
        qreal y = at.y();
        const bool hasDetail = preset.detail.has_value();
        // Total text height, used to centre the stack on the anchor point. A compress preset with
        // a detail among fewer than ten presets needs 15 + 15 + 13 = 43, so drawing starts 21.5 px
        // above the point.
        const qreal stack = labelSize + (isCompress ? 15 : 0) + (hasDetail ? 13 : 0);
        y -= stack / 2;
        if (isCompress) {
            drawSymbol(painter, QRectF(at.x() - 8, y, 16, 15), QStringLiteral("doc.zipper"), 13, text, QFont::DemiBold);
            y += 15;
        }
        paintLine(painter, preset.label, uiFont(labelSize, QFont::Bold, FontDesign::rounded), text,
                  {at.x(), y + labelSize / 2}, 86);
        y += labelSize + 2;
        if (hasDetail)
            paintLine(painter, *preset.detail, uiFont(10, QFont::Medium), Colors::at(text, 0.75), {at.x(), y + 5}, 86);
    }
}

// Same scheme as the preset segments, with the model's rotation added. The offset goes into both
// the shape and the text angle; changing one alone would move captions off their segments.
void DonutView::paintFormatSegments(QPainter &painter, QPointF centre)
{
    const QList<ArchiveFormat> &formats = m_model->ringFormats();
    const int count = int(formats.size());
    const double offset = m_model->ringOffset();
    for (int k = 0; k < count; ++k) {
        const bool isHovered = m_model->hoveredRing() == k;
        const DonutSegmentShape shape{k, count, kRingInnerRadius, kRingOuterRadius + (isHovered ? kHoverGrowth : 0),
                                      offset};
        const QPainterPath path = shape.path(centre);
        paintShadow(painter, path, isHovered ? 0.28 : 0.12, isHovered ? 9 : 4, {0, 2});
        QLinearGradient fill(0, centre.y() - kRingOuterRadius, 0, centre.y() + kRingOuterRadius);
        fill.setColorAt(0, isHovered ? Colors::at(purple(), 0.85) : Colors::at(Colors::windowBackground(), 0.97));
        fill.setColorAt(1, isHovered ? purple() : Colors::at(purple(), 0.12));
        painter.setBrush(fill);
        painter.setPen(isHovered ? QPen(Qt::NoPen) : QPen(Colors::at(purple(), 0.3), 1));
        painter.drawPath(path);

        const double angle = k * 2 * std::numbers::pi / std::max(count, 1) + offset;
        const QPointF at = donutPoint(centre, angle, isHovered ? 274 : 270);
        const QColor text = isHovered ? QColor(Qt::white) : Colors::primary();
        paintLine(painter, label(formats.at(k)), uiFont(13, QFont::Bold, FontDesign::rounded), text,
                  {at.x(), at.y() - 6}, 74);
        paintLine(painter, caption(formats.at(k)), uiFont(9, QFont::Medium), Colors::at(text, 0.75),
                  {at.x(), at.y() + 9}, 74);
    }
}

// Draws the disc, then the stack of icon, lines and mode pill. The heights summed while measuring
// must match the steps taken by y while drawing, or the stack drifts off centre.
void DonutView::paintCentre(QPainter &painter, QPointF centre)
{
    const QColor action = actionColor();
    const qreal radius = 74;
    painter.save();
    paintDisc(painter, centre + QPointF(0, 3), 148, Colors::at(action, 0.28), 10);
    QLinearGradient fill(0, centre.y() - radius, 0, centre.y() + radius);
    fill.setColorAt(0, Colors::at(Colors::windowBackground(), 0.98));
    fill.setColorAt(1, Colors::at(action, 0.1));
    // The disc is opaque underneath, so the tint sits on the window colour, not on the desktop.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Colors::windowBackground());
    painter.drawEllipse(centre, radius, radius);
    painter.setBrush(fill);
    painter.drawEllipse(centre, radius, radius);
    QLinearGradient border(centre - QPointF(radius, radius), centre + QPointF(radius, radius));
    border.setColorAt(0, Colors::at(action, 0.55));
    border.setColorAt(1, Colors::at(action, 0.25));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QBrush(border), 2));
    // Inset by 1 so that the 2 px pen covers radius 72 to 74 and ends flush with the disc.
    painter.drawEllipse(centre, radius - 1, radius - 1);
    painter.restore();

    // The stack: icon, message lines, mode pill; measured first, then drawn centred.
    const QStringList texts = centreLines();
    QList<Line> lines;
    const DonutModel &model = *m_model;
    const bool formatHovered
        = model.hoveredRing() && *model.hoveredRing() >= 0 && *model.hoveredRing() < model.ringFormats().size();
    const bool presetHovered = model.hovered() && *model.hovered() >= 0 && *model.hovered() < model.presets().size();
    const bool compressHovered
        = presetHovered && model.presets().at(*model.hovered()).action.kind == ConvertAction::Kind::compressRing;
    // Same order as in centreLines, since texts is read by position here.
    if (formatHovered) {
        lines = {{texts.value(0), uiFont(10), Colors::secondary()},
                 {texts.value(1), uiFont(13, QFont::Bold, FontDesign::rounded), purple()}};
    } else if (!presetHovered) {
        lines = {{texts.value(0), uiFont(11, QFont::DemiBold), Colors::primary(), 2},
                 {texts.value(1), uiFont(9.5), Colors::secondary(), 1, model.categorySymbol()},
                 {texts.value(2), uiFont(9), Colors::tertiary()}};
    } else if (compressHovered) {
        lines = {{texts.value(0), uiFont(12, QFont::Bold, FontDesign::rounded), purple()},
                 {texts.value(1), uiFont(9), Colors::secondary(), 2}};
    } else {
        lines = {{texts.value(0), uiFont(10), Colors::secondary()},
                 {texts.value(1), uiFont(13, QFont::Bold, FontDesign::rounded), action, 2}};
    }
    const qreal width = 136;
    const bool hasIcon = !model.icon().isNull();
    QList<QRectF> boxes;
    qreal total = hasIcon ? 38 + 3 : 0;
    for (const Line &line : lines) {
        const QFontMetricsF metrics(line.font);
        QRectF box = metrics.boundingRect(QRectF(0, 0, width, metrics.height() * line.maxLines),
                                          Qt::AlignHCenter | Qt::TextWordWrap, line.text);
        // A name that wraps to three lines still takes the height of two when maxLines is 2.
        box.setHeight(std::min(box.height(), metrics.height() * line.maxLines));
        boxes.append(box);
        total += box.height() + 3;
    }
    const QFont pillFont = uiFont(9.5, QFont::Bold);
    const QFontMetricsF pillMetrics(pillFont);
    const QString pill = modePillText();
    const QSizeF pillSize(pillMetrics.horizontalAdvance(pill) + 14, pillMetrics.height() + 4);
    total += 2 + pillSize.height();

    qreal y = centre.y() - total / 2;
    if (hasIcon) {
        // The pixmap is requested at the screen's pixel ratio to stay sharp; the null source
        // rectangle means the whole pixmap.
        painter.drawPixmap(QRectF(centre.x() - 19, y, 38, 38), model.icon().pixmap(QSize(38, 38), devicePixelRatioF()),
                           QRectF());
        y += 38 + 3;
    }
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Line &line = lines.at(i);
        const QRectF box(centre.x() - width / 2, y, width, boxes.at(i).height());
        painter.setFont(line.font);
        painter.setPen(line.color);
        if (!line.symbol.isEmpty()) {
            // The symbol takes 11 px plus a 3 px gap, and the pair is centred as a unit: text 80
            // wide makes 94, starting 47 px left of the centre.
            const qreal textWidth = std::min(QFontMetricsF(line.font).horizontalAdvance(line.text), width - 14);
            const qreal left = centre.x() - (textWidth + 14) / 2;
            drawSymbol(painter, QRectF(left, y, 11, box.height()), line.symbol, 9.5, line.color);
            painter.drawText(QRectF(left + 14, y, textWidth, box.height()), Qt::AlignLeft | Qt::AlignVCenter,
                             QFontMetricsF(line.font).elidedText(line.text, Qt::ElideRight, textWidth));
        } else {
            painter.drawText(box, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, line.text);
        }
        y += box.height() + 3;
    }
    y += 2;
    // Chosen apart from actionColor: keeping the originals shows green here, not the accent
    // colour.
    const QColor pillColor
        = model.replaceMode() ? Colors::system(SystemColor::orange) : Colors::system(SystemColor::green);
    const QRectF pillRect(centre.x() - pillSize.width() / 2, y, pillSize.width(), pillSize.height());
    painter.setPen(Qt::NoPen);
    painter.setBrush(Colors::at(pillColor, 0.15));
    painter.drawRoundedRect(pillRect, pillRect.height() / 2, pillRect.height() / 2);
    painter.setFont(pillFont);
    painter.setPen(pillColor);
    painter.drawText(pillRect, Qt::AlignCenter, pill);
}

} // namespace qb

#include "moc_DonutView.cpp"
