/*
 * Builds a row of equally stretched, checkable buttons in a button group, which keeps them
 * exclusive and carries each tag as the button's id.
 */
#include "SegmentedPicker.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>

namespace qb {

SegmentedPicker::SegmentedPicker(const QList<QPair<QString, int>> &segments, int width, QWidget *parent)
    : QWidget(parent)
    , m_group(new QButtonGroup(this))
{
    setFixedWidth(width);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (const auto &[title, tag] : segments) {
        auto *button = new QPushButton(title, this);
        button->setCheckable(true);
        button->setFocusPolicy(Qt::NoFocus);
        m_group->addButton(button, tag);
        row->addWidget(button, 1);
    }
    // idClicked comes from user clicks only, so setSelected() doesn't emit `chosen`.
    connect(m_group, &QButtonGroup::idClicked, this, &SegmentedPicker::chosen);
}

int SegmentedPicker::selected() const
{
    // -1 while no segment is checked.
    return m_group->checkedId();
}

void SegmentedPicker::setSelected(int tag)
{
    // An unknown tag leaves the selection as it is.
    if (QAbstractButton *button = m_group->button(tag))
        button->setChecked(true);
}

QStringList SegmentedPicker::titles() const
{
    QStringList out;
    for (QAbstractButton *button : m_group->buttons())
        out.append(button->text());
    return out;
}

} // namespace qb

#include "moc_SegmentedPicker.cpp"
