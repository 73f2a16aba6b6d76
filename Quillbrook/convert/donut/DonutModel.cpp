/*
 * Keeps the state of the open ring and turns pointer offsets into targets. hover() passes an
 * offset through hitTest() and stores the result in the hover fields; dropFor() translates a hit
 * into an action. Bulk changes (load, replaceSegments, reset) write the fields directly and emit
 * `changed` once at the end, while hover changes go through assign(), which emits per field.
 */
#include "DonutModel.h"

#include "FileCategory.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <numbers>

namespace qb {

QIcon fileIcon(const QString &path)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    QIcon icon = QIcon::fromTheme(type.iconName());
    // Icon themes often lack an icon for the exact type, so the generic one for its family is
    // tried next. The result may still be null.
    if (icon.isNull())
        icon = QIcon::fromTheme(type.genericIconName());
    return icon;
}

DonutModel::DonutModel(QObject *parent)
    : QObject(parent)
{ }

// Emits after the write, so a slot reads the new value. A hover that alters several fields emits
// several times, and slots may see a state between two of them.
template<typename T> void DonutModel::assign(T &field, const T &value)
{
    if (field == value)
        return;
    field = value;
    emit changed();
}

double DonutModel::ringOffset() const
{
    if (!m_compressIndex || m_presets.isEmpty())
        return 0;
    // With the compress segment at index 2 of 8 the result is π/2, so the first archive format is
    // centred at three o'clock, next to that segment.
    return *m_compressIndex * 2 * std::numbers::pi / double(m_presets.size());
}

QString DonutModel::categoryTitle() const
{
    return m_category ? FileCategories::title(*m_category) : QString();
}

void DonutModel::load(const QList<ConvertPreset> &presets, const QList<QUrl> &urls, std::optional<int> compressIndex,
                      const QList<ArchiveFormat> &ringFormats)
{
    QStringList paths;
    for (const QUrl &url : urls)
        paths.append(url.toLocalFile());
    const FileCategory category = commonCategory(paths);
    m_presets = presets;
    m_compressIndex = compressIndex;
    m_ringFormats = ringFormats;
    // Hover state from an earlier ring must go, because its indices refer to the old lists.
    m_ringShown = false;
    m_hoveredRing.reset();
    m_hovered.reset();
    m_fileCount = int(urls.size());
    m_category = category;
    m_categorySymbol = FileCategories::symbol(category);
    // `paths` has one entry per URL, so this test also protects paths.first().
    if (urls.isEmpty()) {
        m_firstName.clear();
        m_icon = QIcon();
    } else {
        m_firstName = QFileInfo(paths.first()).fileName();
        m_icon = fileIcon(paths.first());
    }
    emit changed();
}

void DonutModel::replaceSegments(const QList<ConvertPreset> &presets, std::optional<int> compressIndex,
                                 const QList<ArchiveFormat> &ringFormats)
{
    m_presets = presets;
    m_compressIndex = compressIndex;
    m_ringFormats = ringFormats;
    // The old indices may point to other presets, or past the end, in the new lists.
    m_hovered.reset();
    m_hoveredRing.reset();
    m_ringShown = false;
    emit changed();
}

void DonutModel::reset()
{
    m_replaceMode = false;
    m_presets.clear();
    m_compressIndex.reset();
    m_ringFormats.clear();
    m_ringShown = false;
    m_hoveredRing.reset();
    m_hovered.reset();
    m_icon = QIcon();
    m_firstName.clear();
    m_fileCount = 0;
    emit changed();
}

void DonutModel::setReplaceMode(bool replace)
{
    assign(m_replaceMode, replace);
}

std::optional<DonutHit> DonutModel::hitTest(QPointF offset) const
{
    if (m_presets.isEmpty())
        return std::nullopt;
    const DonutPolar polar = donutPolar(offset);
    // Tested before the inner band because both include radius 230. While the outer ring is
    // closed, that radius belongs to the inner segment.
    if (m_ringShown && !m_ringFormats.isEmpty() && polar.radius >= DonutGeometry::kInnerHitMax
        && polar.radius <= DonutGeometry::kOuterHitMax)
        return DonutHit{DonutHit::Kind::ring, segmentIndex(int(m_ringFormats.size()), polar.angle, ringOffset())};
    if (polar.radius >= DonutGeometry::kInnerHitMin && polar.radius <= DonutGeometry::kInnerHitMax)
        return DonutHit{DonutHit::Kind::segment, segmentIndex(int(m_presets.size()), polar.angle, 0)};
    return std::nullopt;
}

bool DonutModel::hover(QPointF offset)
{
    const std::optional<DonutHit> hit = hitTest(offset);
    // Off every target both hover fields empty. At radius 330, for instance, an open outer ring
    // closes as well.
    if (!hit) {
        const double radius = donutPolar(offset).radius;
        assign(m_hovered, std::optional<int>());
        assign(m_hoveredRing, std::optional<int>());
        assign(m_ringShown,
               m_ringShown && radius > DonutGeometry::kKeepOpenMin && radius < DonutGeometry::kKeepOpenMax);
        return false;
    }
    if (hit->kind == DonutHit::Kind::ring) {
        // The compress segment stays lit while a format is chosen.
        assign(m_hovered, m_compressIndex);
        assign(m_hoveredRing, std::optional<int>(hit->index));
        return true;
    }
    assign(m_hovered, std::optional<int>(hit->index));
    assign(m_hoveredRing, std::optional<int>());
    // Moving to another inner segment closes the outer ring; without a compress segment the
    // comparison is false.
    assign(m_ringShown, m_compressIndex == hit->index);
    return true;
}

void DonutModel::clearHover()
{
    assign(m_hovered, std::optional<int>());
    assign(m_hoveredRing, std::optional<int>());
}

DonutDrop DonutModel::dropFor(const DonutHit &hit) const
{
    if (hit.kind == DonutHit::Kind::ring) {
        std::optional<ArchiveFormat> format;
        // An index outside the formats still opens compression, with no format preselected.
        if (hit.index >= 0 && hit.index < m_ringFormats.size())
            format = m_ringFormats.at(hit.index);
        return {DonutDrop::Kind::compress, hit.index, format};
    }
    if (m_compressIndex == hit.index)
        return {DonutDrop::Kind::compress, hit.index, std::nullopt};
    // The index is passed on without a range check; DonutController::drop() makes that check.
    return {DonutDrop::Kind::convert, hit.index, std::nullopt};
}

} // namespace qb

#include "moc_DonutModel.cpp"
