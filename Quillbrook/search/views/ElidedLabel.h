#pragma once

#include <QWidget>

namespace qb {

// One line of text cut where it does not fit: in the middle or at the head.
class ElidedLabel final : public QWidget
{
    Q_OBJECT
public:
    ElidedLabel(Qt::TextElideMode mode, const QFont &font, const QColor &color, QWidget *parent = nullptr);
    void setText(const QString &text);
    void setColor(const QColor &color);
    QString text() const { return m_text; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Qt::TextElideMode m_mode;
    QColor m_color;
    QString m_text;
};

} // namespace qb
