#pragma once

#include "WindowInfo.h"

#include <QWidget>
#include <memory>

namespace qb {

class SwitcherState;

// One cell of the switcher's grid: the window's thumbnail (or its program's icon on a soft
// gradient), the program's icon as a badge over the corner, and the title. The selected card
// sits on a tinted background with an accent outline. A click picks it through the state.
class SwitcherCard final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SwitcherCard)
public:
    static constexpr int kPadding = 8;
    static constexpr int kSpacing = 6;
    static constexpr int kTitleHeight = 15;
    static constexpr int kPictureRadius = 15;
    static constexpr int kCardRadius = 20;

    SwitcherCard(std::shared_ptr<WindowInfo> window, int index, SwitcherState &state, QWidget *parent = nullptr);

    const std::shared_ptr<WindowInfo> &window() const { return m_window; }
    bool isSelected() const;
    QString titleText() const;
    static QSize sizeFor(QSize pictureSize);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void paintPicture(QPainter &painter, const QRect &area);

    std::shared_ptr<WindowInfo> m_window;
    int m_index;
    SwitcherState &m_state;
};

} // namespace qb
