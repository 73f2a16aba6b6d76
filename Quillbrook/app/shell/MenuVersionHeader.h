#pragma once

#include <QWidget>

namespace qb {

// The status menu's first row: the program's icon, name, version and system, 270 × 64.
class MenuVersionHeader final : public QWidget
{
    Q_OBJECT
public:
    explicit MenuVersionHeader(QWidget *parent = nullptr);
    QSize sizeHint() const override { return QSize(270, 64); }

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace qb
