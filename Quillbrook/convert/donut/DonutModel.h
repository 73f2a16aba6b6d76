#pragma once

#include "ArchiveFormat.h"
#include "ConvertPreset.h"
#include "DonutGeometry.h"

#include <QIcon>
#include <QList>
#include <QObject>
#include <QUrl>
#include <optional>

namespace qb {

// The open ring's state: the segments offered for the dragged files, the outer ring of archive
// formats, what the pointer is over, and the facts about the files the centre shows. The
// controller fills and empties it, the drop target writes the hover fields, the ring view
// draws it. Every write that changes something emits `changed`. GUI thread.
class DonutModel final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DonutModel)
public:
    explicit DonutModel(QObject *parent = nullptr);

    const QList<ConvertPreset> &presets() const { return m_presets; }
    std::optional<int> hovered() const { return m_hovered; }
    int fileCount() const { return m_fileCount; }
    // In the interface language of the moment.
    QString categoryTitle() const;
    QString categorySymbol() const { return m_categorySymbol; }
    QString firstName() const { return m_firstName; }
    QIcon icon() const { return m_icon; }
    bool replaceMode() const { return m_replaceMode; }
    std::optional<int> compressIndex() const { return m_compressIndex; }
    const QList<ArchiveFormat> &ringFormats() const { return m_ringFormats; }
    bool ringShown() const { return m_ringShown; }
    std::optional<int> hoveredRing() const { return m_hoveredRing; }
    // The centre angle of the compress segment, which turns the outer ring; 0 without one.
    double ringOffset() const;

    // A newly opened ring for these files.
    void load(const QList<ConvertPreset> &presets, const QList<QUrl> &urls, std::optional<int> compressIndex,
              const QList<ArchiveFormat> &ringFormats);
    // New segments after the drag's mode changed; the file facts stay.
    void replaceSegments(const QList<ConvertPreset> &presets, std::optional<int> compressIndex,
                         const QList<ArchiveFormat> &ringFormats);
    // Empty again when the ring hides; the category stays until the next load.
    void reset();
    void setReplaceMode(bool replace);

    // What lies under a point given as its offset from the ring's centre, y growing upwards.
    std::optional<DonutHit> hitTest(QPointF offset) const;
    // The drag moved to `offset`: hover fields follow (the compress segment opens the outer
    // ring, which stays open across the gap between the rings). True when over a target.
    bool hover(QPointF offset);
    // The drag left the ring: nothing is hovered; the outer ring stays as it is.
    void clearHover();
    // What a drop on that target does.
    DonutDrop dropFor(const DonutHit &hit) const;

signals:
    void changed();

private:
    template<typename T> void assign(T &field, const T &value);

    QList<ConvertPreset> m_presets;
    std::optional<int> m_hovered;
    int m_fileCount = 0;
    std::optional<FileCategory> m_category;
    QString m_categorySymbol = QStringLiteral("doc");
    QString m_firstName;
    QIcon m_icon;
    bool m_replaceMode = false;
    std::optional<int> m_compressIndex;
    QList<ArchiveFormat> m_ringFormats;
    bool m_ringShown = false;
    std::optional<int> m_hoveredRing;
};

// The icon the desktop shows for a file, from its MIME type in the icon theme.
QIcon fileIcon(const QString &path);

} // namespace qb
