#pragma once

#include <QStyledItemDelegate>

namespace qb {

class PreviewRowFilter;

// Draws one row of the preview list: indentation by depth, the fold chevron of a folder, the
// kind symbol, the name (and in filter mode the folder it lies in), the date and the size;
// stripes on odd visible rows, the accent behind the selected one, and its eye button.
class PreviewRowDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int kDateWidth = 125;
    static constexpr int kSizeWidth = 85;
    static constexpr int kRowHeight = 26;
    static constexpr int kFilterRowHeight = 36;

    explicit PreviewRowDelegate(PreviewRowFilter *rows, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Where the fold chevron and the eye button of a row lie, in the row's rectangle.
    QRect chevronRect(const QRect &row, const QModelIndex &index) const;
    QRect eyeRect(const QRect &row, const QModelIndex &index) const;

signals:
    void chevronClicked(const QModelIndex &index);
    void eyeClicked(const QModelIndex &index);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    int indentation(const QModelIndex &index) const;
    QRect nameRect(const QRect &row) const;

    PreviewRowFilter *m_rows;
};

} // namespace qb
