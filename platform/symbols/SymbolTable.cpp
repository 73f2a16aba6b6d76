/*
 * Loads a table of symbol names and file names from the program's resources once, then draws the
 * matching SVG on request. Path lookup, pixmap and icon build on each other: an unknown name gives
 * an empty path, that gives a null pixmap, and an icon made of null pixmaps stays empty. The table
 * does not change after construction.
 */
#include "SymbolTable.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace qb {

const SymbolTable &SymbolTable::shared()
{
    static const SymbolTable table;
    return table;
}

SymbolTable::SymbolTable()
{
    QFile file(QStringLiteral(":/symbols/symbols.tsv"));
    // Without the list the table stays empty and each symbol counts as unknown.
    if (!file.open(QIODevice::ReadOnly))
        return;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QList<QByteArray> fields = line.split('\t');
        // A line without exactly one tab is skipped, and a repeated name takes its last file.
        // Trimming also removes a carriage return at the line's end.
        if (fields.size() == 2)
            m_files.insert(QString::fromUtf8(fields[0]), QString::fromUtf8(fields[1]).trimmed());
    }
}

bool SymbolTable::contains(const QString &symbol) const
{
    return m_files.contains(symbol);
}

QStringList SymbolTable::names() const
{
    return m_files.keys();
}

QString SymbolTable::svgPath(const QString &symbol) const
{
    const auto it = m_files.constFind(symbol);
    return it == m_files.cend() ? QString() : QStringLiteral(":/symbols/svg/%1.svg").arg(*it);
}

QPixmap SymbolTable::pixmap(const QString &symbol, int size, const QColor &color, qreal dpr) const
{
    const QString path = svgPath(symbol);
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    // The icons draw with currentColor; paint them in the colour asked for.
    QByteArray svg = file.readAll();
    // HexRgb leaves out the alpha, which the painter's opacity puts back: red with alpha 51 is
    // written as #ff0000 and drawn at 0.2.
    svg.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
    QSvgRenderer renderer(svg);
    // Sized in device pixels: size 24 at a ratio of 2 gives 48 by 48, which the ratio set after
    // painting makes count as 24 again.
    QPixmap pixmap(QSize(size, size) * dpr);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setOpacity(color.alphaF());
    renderer.render(&painter);
    painter.end();
    pixmap.setDevicePixelRatio(dpr);
    return pixmap;
}

QIcon SymbolTable::icon(const QString &symbol, const QColor &color) const
{
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64})
        icon.addPixmap(pixmap(symbol, size, color));
    return icon;
}

} // namespace qb
