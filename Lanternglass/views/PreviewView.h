#pragma once

#include "EntryPreviewController.h"
#include "PreviewResult.h"
#include "PreviewRows.h"

#include <QUuid>
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;

namespace qb {

class EntryPreviewPanel;
class PreviewRowDelegate;
class PreviewRowFilter;
class PreviewTreeModel;

// Everything the preview shows for one listed folder or archive: the header with its counts,
// then the password, unreadable or empty state, or the filterable tree with its footer; over
// them the panel of one entry and the preparing overlay.
class PreviewView final : public QWidget
{
    Q_OBJECT
public:
    static constexpr QSize kMinimumSize{520, 340};
    explicit PreviewView(const PreviewResult &result, EntryPreviewController::Extractor extractor = {},
                         QWidget *parent = nullptr);

    const PreviewResult &result() const;
    PreviewContent content() const { return m_content; }
    PreviewTreeModel *tree() const { return m_tree; }
    PreviewRowFilter *rows() const { return m_rows; }
    EntryPreviewController *entryPreview() const { return m_entry; }
    QListView *list() const { return m_list; }
    QLineEdit *filterField() const { return m_filter; }
    QPushButton *clearFilterButton() const { return m_clear; }
    QPushButton *expandAllButton() const { return m_expand; }
    QPushButton *collapseAllButton() const { return m_collapse; }
    QPushButton *previewButton() const { return m_previewButton; } // nullptr when password-protected
    QStringList chipTexts() const;
    QString footerCountText() const;
    QString footerNoteText() const; // empty when the listing is whole and the archive sound
    QString footerStatusText() const; // the hint, or the last failed preview's message
    EntryPreviewPanel *entryPanel() const { return m_panel; }
    QWidget *preparingOverlay() const { return m_preparing; }

    std::optional<QUuid> selectedID() const { return m_selectedID; }
    const PreviewItem *selectedItem() const;
    void selectRow(int sourceRow);
    void setFilter(const QString &text);
    void startPreview(const PreviewItem &item);
    void handleRowDoubleClick(int sourceRow);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *makeHeader();
    QWidget *makeListState();
    QWidget *makeFilterBar();
    QWidget *makeColumnHeader();
    QWidget *makeFooter();
    QWidget *makePasswordView();
    QWidget *makeUnreadableView();
    QWidget *makeEmptyView();
    QWidget *makePreparingOverlay();
    void refreshControls();
    void refreshFooter();
    void refreshEntryPreview();
    void restoreSelection();
    void changeRows(const std::function<void()> &change);
    void placeOverlays();

    PreviewTreeModel *m_tree;
    PreviewRowFilter *m_rows;
    EntryPreviewController *m_entry;
    PreviewContent m_content;
    std::optional<QUuid> m_selectedID;
    bool m_changingRows = false;
    QList<QLabel *> m_chips;
    QPushButton *m_previewButton = nullptr;
    QLineEdit *m_filter = nullptr;
    QPushButton *m_clear = nullptr;
    QPushButton *m_expand = nullptr;
    QPushButton *m_collapse = nullptr;
    QListView *m_list = nullptr;
    PreviewRowDelegate *m_delegate = nullptr;
    QLabel *m_footerCount = nullptr;
    QLabel *m_footerNote = nullptr;
    QLabel *m_footerStatus = nullptr;
    EntryPreviewPanel *m_panel = nullptr;
    QWidget *m_preparing = nullptr;
};

} // namespace qb
