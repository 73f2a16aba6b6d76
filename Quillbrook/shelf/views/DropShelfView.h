#pragma once

#include <QWidget>

class QLabel;
class QMimeData;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace qb {

class CopyMoveSwitch;
class DropShelfController;
class ShelfModel;
class ShelfPileView;
class ShelfRowList;
class ShelfRowView;

// Everything a shelf window shows: the title bar (mode, pin, bulk menu, close), the options bar
// of the list mode, the middle (drop zone, stacked pile or list of rows) and the toolbar with its
// status line. It is also the shelf's drop target: drops from anywhere but this shelf itself are
// handed to the controller. Ctrl+A and Delete act in the list mode.
class DropShelfView final : public QWidget
{
    Q_OBJECT
public:
    DropShelfView(ShelfModel &model, DropShelfController &controller, QWidget *parent = nullptr);

    ShelfModel &model() const { return m_model; }
    QWidget *middle() const;
    ShelfPileView *pile() const { return m_pile; }
    ShelfRowList *rowList() const { return m_list; }
    // The list's rows that exist now: those in sight and a few either side.
    QList<ShelfRowView *> rows() const;
    CopyMoveSwitch *copyMoveSwitch() const { return m_switch; }
    QToolButton *menuButton() const { return m_menuButton; }
    QPushButton *modeButton() const { return m_modeButton; }
    QPushButton *pinButton() const { return m_pinButton; }
    QPushButton *closeButton() const { return m_closeButton; }
    QPushButton *removeButton() const { return m_removeButton; }
    QPushButton *selectAllButton() const { return m_selectAll; }
    QLabel *statusLabel() const { return m_status; }
    QLabel *captionLabel() const { return m_caption; }
    QLabel *selectionLabel() const { return m_selectionCount; }
    QWidget *optionsBar() const { return m_options; }
    QString dropZoneHeading() const;
    // The bulk menu's entries, for the targets as they are now.
    QStringList bulkMenuTitles() const;

    // The drop rule: refused for drags begun in this shelf's own window (`source` is the drag's
    // source, none for other programs) and for drags without anything a shelf takes.
    bool takesDrag(const QObject *source, const QMimeData *data) const;
    static bool accepts(const QMimeData *data);

protected:
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    QWidget *makeTitleBar();
    QWidget *makeOptionsBar();
    QWidget *makeToolbar();
    QWidget *makeDropZone();
    void buildMenu();
    // Accepts a drag the shelf takes and shows the shelf targeted while it is over it.
    void answerDrag(QDragMoveEvent *event);
    void refresh();
    void rebuildRows();

    ShelfModel &m_model;
    DropShelfController &m_controller;
    QLabel *m_caption = nullptr;
    QPushButton *m_modeButton = nullptr;
    QPushButton *m_pinButton = nullptr;
    QToolButton *m_menuButton = nullptr;
    QPushButton *m_closeButton = nullptr;
    QWidget *m_options = nullptr;
    QPushButton *m_selectAll = nullptr;
    QLabel *m_selectionCount = nullptr;
    CopyMoveSwitch *m_switch = nullptr;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_dropZone = nullptr;
    QLabel *m_dropIcon = nullptr;
    QLabel *m_dropHeading = nullptr;
    ShelfPileView *m_pile = nullptr;
    ShelfRowList *m_list = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_removeButton = nullptr;
};

} // namespace qb
