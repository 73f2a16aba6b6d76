#pragma once

#include <QWidget>

namespace qb {

class OverlayModel;

// The hover overlay's content, filling the file manager's window: the window dimmed, its edge
// drawn (the accent colour over a real folder), the tab under the pointer highlighted, and a card
// in the middle naming the folder, its path, whether a click moves the dialog there, and that
// Alt gives the file manager its ordinary click.
class OverlayView final : public QWidget
{
    Q_OBJECT
public:
    explicit OverlayView(OverlayModel &model, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    OverlayModel &m_model;
};

} // namespace qb
