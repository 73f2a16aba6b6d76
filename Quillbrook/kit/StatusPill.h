#pragma once

#include <QWidget>

namespace qb {

// A small capsule with a glowing dot: green when `ok`, orange otherwise.
class StatusPill final : public QWidget
{
    Q_OBJECT
public:
    StatusPill(bool ok, const QString &text, QWidget *parent = nullptr);
    bool isOk() const { return m_ok; }
    QString text() const { return m_text; }
    QColor color() const;
    // Shows another state; the pill takes the new text's size.
    void setState(bool ok, const QString &text);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_ok;
    QString m_text;
};

} // namespace qb
