#pragma once

#include <QStyledItemDelegate>

namespace qb {

// Draws one quick-search row from the roles of ResultListModel: icon, the name with the matched
// part in bold, the folder line for entries below the listed folder, and on the selected row the
// accent background with its action hint. Every row has the same height, so a list of tens of
// thousands lays out at once.
class ResultRowDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 44;
    static constexpr int kRowGap = 1;
    static constexpr int kListPadding = 6;

    explicit ResultRowDelegate(QObject *parent = nullptr);
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace qb
