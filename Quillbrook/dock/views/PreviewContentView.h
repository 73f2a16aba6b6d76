#pragma once

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QScrollArea;

namespace qb {

class PreviewState;
class WindowCard;

// The preview panel's window: a header with the program's icon, name and number of cards, then
// a row of cards that scrolls when the panel was narrowed to the screen. Draws the state and
// reports through it; decides nothing.
class PreviewContentView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PreviewContentView)
public:
    static constexpr int kOuterMargin = 22; // room for the shadow around the rounded card
    static constexpr int kInnerMargin = 12;
    static constexpr int kCardSpacing = 12;

    PreviewContentView(PreviewState &state, int cornerRadius, QWidget *parent = nullptr);

    // The size that shows every card without scrolling.
    QSize sizeHint() const override;
    QList<WindowCard *> cards() const { return m_cards; }
    QString countText() const;
    QString hintText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuildCards();
    void updateHeader();

    PreviewState &m_state;
    int m_cornerRadius;
    QLabel *m_icon;
    QLabel *m_name;
    QLabel *m_count;
    QLabel *m_hint;
    QScrollArea *m_scroll;
    QWidget *m_row;
    QHBoxLayout *m_rowLayout;
    QList<WindowCard *> m_cards;
};

} // namespace qb
