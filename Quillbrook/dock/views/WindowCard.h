#pragma once

#include "WindowInfo.h"

#include <QWidget>
#include <memory>

class QToolButton;

namespace qb {

class PreviewState;

// One card of the preview panel: the window's thumbnail (or what stands for it), its badge and
// title, and, while hovered, its close and minimize buttons. Every action goes to the state.
class WindowCard final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WindowCard)
public:
    static constexpr int kTitleHeight = 16;
    static constexpr int kSpacing = 6;
    static constexpr int kRadius = 15;

    // `captureReason` is empty when windows can be captured, otherwise why not.
    WindowCard(std::shared_ptr<WindowInfo> window, PreviewState &state, const QString &captureReason,
               QWidget *parent = nullptr);

    const std::shared_ptr<WindowInfo> &window() const { return m_window; }
    bool isHovered() const;
    QToolButton *closeButton() const { return m_close; }
    QToolButton *minimizeButton() const { return m_minimize; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void hoverChanged();
    void paintThumbnail(QPainter &painter, const QRect &area);
    void paintPlaceholder(QPainter &painter, const QRect &area, const QString &text);
    void paintBadge(QPainter &painter, const QRect &area);
    QToolButton *makeButton(const QColor &fill, const QString &symbol, const QString &tip);

    std::shared_ptr<WindowInfo> m_window;
    PreviewState &m_state;
    QString m_captureReason;
    QToolButton *m_close;
    QToolButton *m_minimize;
};

} // namespace qb
