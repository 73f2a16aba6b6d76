#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPushButton>

namespace qb {

// Buttons in the small control size: bordered, or prominent (filled with the accent).
QPushButton *makeSmallButton(const QString &title, QWidget *parent = nullptr);
QPushButton *makeProminentButton(const QString &title, const QColor &accent, QWidget *parent = nullptr);
// A button that is only its symbol.
QPushButton *makeSymbolButton(const QString &symbol, qreal points, const QColor &color, QWidget *parent = nullptr);

// The on/off switch in the small control size, tinted with the accent when on.
class Switch final : public QAbstractButton
{
    Q_OBJECT
public:
    explicit Switch(QWidget *parent = nullptr);
    QSize sizeHint() const override { return QSize(32, 18); }
    void setAccent(const QColor &accent);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_accent;
};

} // namespace qb
