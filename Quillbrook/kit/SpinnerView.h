#pragma once

#include <QTimer>
#include <QWidget>

namespace qb {

// The indeterminate spinner: twelve spokes, the leading one darkest; turns only while shown.
// Small (16) by default, regular (32) on request.
class SpinnerView final : public QWidget
{
    Q_OBJECT
public:
    explicit SpinnerView(QWidget *parent = nullptr, int side = kSmall);
    static constexpr int kSmall = 16;
    static constexpr int kRegular = 32;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QTimer m_timer;
    int m_step = 0;
};

} // namespace qb
