#pragma once

#include <QColor>
#include <QHash>
#include <QIcon>
#include <QString>

namespace qb {

// The design names its icons by symbol name ("magnifyingglass"); this table maps each name to
// an SVG file of resources/symbols and draws it in a colour at any size.
class SymbolTable final
{
public:
    static const SymbolTable &shared();
    bool contains(const QString &symbol) const;
    QString svgPath(const QString &symbol) const; // resource path, empty for an unknown symbol
    QIcon icon(const QString &symbol, const QColor &color = Qt::black) const;
    QPixmap pixmap(const QString &symbol, int size, const QColor &color, qreal dpr = 1.0) const;
    QStringList names() const;

private:
    SymbolTable();
    QHash<QString, QString> m_files;
};

} // namespace qb
