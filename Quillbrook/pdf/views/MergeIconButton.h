#pragma once

#include <QAbstractButton>
#include <QColor>

namespace qb {

// The merge window's icon button: a symbol on a quiet rounded square, tinted while enabled and
// dimmed (taking no clicks) while disabled.
class MergeIconButton final : public QAbstractButton
{
    Q_OBJECT
public:
    MergeIconButton(const QString &symbol, const QColor &tint, QSize size, qreal points, QWidget *parent = nullptr);
    QString symbol() const { return m_symbol; }
    QSize sizeHint() const override { return m_size; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    QColor m_tint;
    QSize m_size;
    qreal m_points;
};

} // namespace qb
