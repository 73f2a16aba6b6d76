#pragma once

#include <QWidget>

class QGridLayout;
class QLabel;
class QScrollArea;

namespace qb {

class SwitcherCard;
class SwitcherState;

// The switcher panel's window: a header naming the selected window with its position, a grid
// of cards that scrolls when it grows taller than the screen allows, and the keys that drive
// it. Draws the state and reports clicks through it; decides nothing.
class SwitcherContentView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SwitcherContentView)
public:
    static constexpr int kOuterMargin = 28; // room for the shadow around the rounded panel
    static constexpr int kInnerMargin = 20;

    SwitcherContentView(SwitcherState &state, int cornerRadius, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QList<SwitcherCard *> cards() const { return m_cards; }
    int columnCount() const { return m_columns; }
    QScrollArea *scrollArea() const { return m_scroll; }
    QWidget *header() const { return m_header; }
    QString appNameText() const;
    QString titleText() const;
    QString counterText() const;
    // The key hints as shown: each key, then what it does.
    QList<std::pair<QString, QString>> hints() const { return m_hints; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuildCards();
    void selectionChanged();
    void updateHeader();
    QWidget *makeHintRow();
    QSize gridSize() const;

    SwitcherState &m_state;
    int m_cornerRadius;
    QWidget *m_header;
    QLabel *m_icon;
    QLabel *m_appName;
    QLabel *m_title;
    QLabel *m_counter;
    QScrollArea *m_scroll;
    QWidget *m_grid;
    QGridLayout *m_gridLayout;
    QList<SwitcherCard *> m_cards;
    int m_columns = 1;
    QList<std::pair<QString, QString>> m_hints;
};

} // namespace qb
