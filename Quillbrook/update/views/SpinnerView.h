#pragma once

#include <QTimer>
#include <QWidget>

namespace qb {

// The small indeterminate spinner: twelve spokes, the leading one darkest; turns only while shown.
class SpinnerView final : public QWidget
{
    Q_OBJECT
public:
    explicit SpinnerView(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QTimer m_timer;
    int m_step = 0;
};

} // namespace qb
