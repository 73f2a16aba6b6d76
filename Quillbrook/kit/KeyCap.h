#pragma once

#include <QColor>
#include <QStringList>
#include <QWidget>

namespace qb {

// One key of a shortcut, drawn as a small keyboard key at least 24 wide.
class KeyCap final : public QWidget
{
    Q_OBJECT
public:
    explicit KeyCap(const QString &text, QWidget *parent = nullptr);
    QString text() const { return m_text; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
};
// The width of a key cap for a label of that text width: padded 7 each side, at least 24.
qreal keyCapWidth(qreal textWidth);

// The keys of a shortcut in a 128-wide column, then what the shortcut does.
class ShortcutRow final : public QWidget
{
    Q_OBJECT
public:
    ShortcutRow(const QStringList &keys, const QString &text, QWidget *parent = nullptr);
    QWidget *keyColumn() const { return m_keys; }

private:
    QWidget *m_keys;
};

// A coloured tag in a capsule, in the monospaced design.
class Chip final : public QWidget
{
    Q_OBJECT
public:
    Chip(const QString &text, const QColor &color, QWidget *parent = nullptr);
    QString text() const { return m_text; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QColor m_color;
};

} // namespace qb
