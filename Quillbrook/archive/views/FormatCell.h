#pragma once

#include "ArchiveFormat.h"

#include <QAbstractButton>

namespace qb {

// One format of the compression dialog's grid: its label (with a lock when its tool is
// missing) over its caption, filled purple when selected.
class FormatCell final : public QAbstractButton
{
    Q_OBJECT
public:
    FormatCell(ArchiveFormat format, QWidget *parent = nullptr);

    ArchiveFormat format() const { return m_format; }
    bool isAvailable() const { return m_available; }
    bool isSelected() const { return m_selected; }
    void setState(bool selected, bool available);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(10, sizeHint().height()); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ArchiveFormat m_format;
    bool m_selected = false;
    bool m_available = true;
};

} // namespace qb
