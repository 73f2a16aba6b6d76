#pragma once

#include <QWidget>

namespace qb {

class CoverModel;

// The navigation cover's content: a folder badge, the folder's name and path, and a progress row
// "Đang chuyển thư mục…", on the HUD material with rounded corners.
class CoverView final : public QWidget
{
    Q_OBJECT
public:
    explicit CoverView(CoverModel &model, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    CoverModel &m_model;
    int m_spinTimer = 0;
    int m_spinStep = 0;
};

} // namespace qb
