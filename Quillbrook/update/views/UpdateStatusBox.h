#pragma once

#include <QColor>
#include <QWidget>

class QLabel;

namespace qb {

// A tinted box with a symbol and a text wrapping onto as many lines as it needs, spanning the
// full width: green for up to date, orange for a failure.
class UpdateStatusBox final : public QWidget
{
    Q_OBJECT
public:
    explicit UpdateStatusBox(QWidget *parent = nullptr);
    void setStatus(const QString &symbol, const QColor &color, const QString &text);
    QString text() const;
    QString symbol() const { return m_symbol; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_icon;
    QLabel *m_text;
    QString m_symbol;
    QColor m_color;
};

} // namespace qb
