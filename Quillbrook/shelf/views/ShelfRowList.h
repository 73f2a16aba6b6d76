#pragma once

#include <QMap>
#include <QScrollArea>

namespace qb {

class DropShelfController;
class ShelfModel;
class ShelfRowView;

// The list mode's scrolling column of rows. Only the rows in sight (and a few either side) exist
// as widgets; the rest are made as they scroll into view, so a shelf of thousands of entries
// opens as fast as one of ten.
class ShelfRowList final : public QScrollArea
{
    Q_OBJECT
public:
    static constexpr int kMargin = 8;
    static constexpr int kSpacing = 4;
    static constexpr int kOverscan = 4; // rows made beyond each edge of the view

    ShelfRowList(ShelfModel &model, DropShelfController &controller, QWidget *parent = nullptr);

    // The rows that exist now, top to bottom.
    QList<ShelfRowView *> rows() const;
    // Drops every row and makes the ones in sight for the model's entries as they are now.
    void rebuild();
    void repaintRows();

protected:
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeRows();
    void dropRow(ShelfRowView *row);

    ShelfModel &m_model;
    DropShelfController &m_controller;
    QWidget *m_canvas;
    QMap<int, ShelfRowView *> m_rows; // by entry index
};

} // namespace qb
