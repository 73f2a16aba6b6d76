#pragma once

#include <QWidget>

class QLabel;

namespace qb {

// A label in a 150-point column and its value; the value can be selected and copied when
// `selectable`.
class InfoRow final : public QWidget
{
    Q_OBJECT
public:
    InfoRow(const QString &label, const QString &value, bool selectable, QWidget *parent = nullptr);
    QLabel *valueLabel() const { return m_value; }
    bool isSelectable() const;

private:
    QLabel *m_value;
};

// A numbered step: the number in an accent badge, then its text.
class StepRow final : public QWidget
{
    Q_OBJECT
public:
    StepRow(qint64 number, const QString &text, QWidget *parent = nullptr);
    QString badgeText() const;

private:
    class StepBadge *m_badge;
};

} // namespace qb
