#pragma once

#include <QUuid>
#include <QWidget>

namespace qb {

class PDFMergeModel;

// One input file in the source list: its colour tag, name, how much of it the merge uses and
// its size. Under the pointer it offers a remove button; a click selects the file's pages; its
// context menu offers the file's operations; dragging it reorders the list.
class SourceRow final : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char *dragFormat = "application/x-quillbrook-merge-source";

    SourceRow(PDFMergeModel &model, const QUuid &sourceID, QWidget *parent = nullptr);
    QUuid sourceID() const { return m_sourceID; }
    bool isHovering() const { return m_hovering; }
    QRect removeButtonRect() const;
    QString detailText() const;
    QSize sizeHint() const override { return QSize(240, 58); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void setHovering(bool on);

    PDFMergeModel &m_model;
    QUuid m_sourceID;
    bool m_hovering = false;
    QPoint m_pressAt;
    bool m_pressed = false;
};

} // namespace qb
