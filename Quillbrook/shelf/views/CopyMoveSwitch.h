#pragma once

#include <QWidget>

namespace qb {

// The two-position switch that decides whether files dragged out of a shelf's rows are copied
// (left) or moved (right). A release right of the middle chooses move, anywhere else copy;
// nothing changes while the button is held.
class CopyMoveSwitch final : public QWidget
{
    Q_OBJECT
public:
    static constexpr QSize kSize{188, 30};

    explicit CopyMoveSwitch(QWidget *parent = nullptr);
    bool isMove() const { return m_move; }
    void setMove(bool move);
    QSize sizeHint() const override { return kSize; }

signals:
    // The user chose the other position.
    void chosen(bool move);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void updateTexts();
    bool m_move = false;
};

} // namespace qb
