#pragma once

#include <QAbstractButton>
#include <QColor>

namespace qb {

// A plain button that is only a symbol, with an optional quiet shape behind it: a rounded
// rectangle of `radius`, a circle (radius < 0) or nothing (no fill colour). Disabled, it is
// dimmed and takes no clicks.
class SymbolButton final : public QAbstractButton
{
    Q_OBJECT
public:
    struct Look {
        QString symbol;
        qreal points = 12;
        QFont::Weight weight = QFont::Normal;
        QColor color;
        QSize size{26, 24};
        QColor fill; // invalid: no shape
        qreal radius = 6; // negative: a circle
    };
    explicit SymbolButton(const Look &look, QWidget *parent = nullptr);
    QString symbol() const { return m_look.symbol; }
    void setSymbol(const QString &symbol);
    QSize sizeHint() const override { return m_look.size; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Look m_look;
};

} // namespace qb
