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
    static constexpr int kHeight = 30;
    static constexpr int kMinWidth = 188;
    static constexpr int kLabelPadding = 12; // clear space either side of a half's symbol and label

    explicit CopyMoveSwitch(QWidget *parent = nullptr);
    bool isMove() const { return m_move; }
    void setMove(bool move);
    // As wide as the longer label needs in either language, so changing the language never
    // clips it and the switch keeps its size.
    QSize sizeHint() const override;
    // The font the labels are drawn in.
    QFont labelFont() const;
    // The width a half takes for a label: symbol, gap and text.
    static qreal labelWidth(const QFontMetricsF &metrics, const QString &text);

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
