#pragma once

#include <QWidget>

class QButtonGroup;

namespace qb {

// A row of exclusive segments, each tagged with an integer; reports the user's choice.
class SegmentedPicker final : public QWidget
{
    Q_OBJECT
public:
    SegmentedPicker(const QList<QPair<QString, int>> &segments, int width, QWidget *parent = nullptr);
    int selected() const;
    void setSelected(int tag);
    QStringList titles() const;

signals:
    void chosen(int tag);

private:
    QButtonGroup *m_group;
};

} // namespace qb
