#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class QStackedWidget;

namespace qb {

class PDFMergeModel;
class SourceRow;

// The left column of the merge window: title and counts, the add button and actions menu, the
// input files (one SourceRow each, reordered by dragging) or an empty state, and the total size.
class SourceListPane final : public QWidget
{
    Q_OBJECT
public:
    explicit SourceListPane(PDFMergeModel &model, QWidget *parent = nullptr);

    QList<SourceRow *> rows() const;
    QPushButton *addButton() const { return m_add; }
    QToolButton *actionsButton() const { return m_actions; }
    QString countLine() const;
    QString totalLine() const;
    bool showsEmptyState() const;
    // The list's drop: the row that stood at `from` goes before the row at `destination`
    // (the number of rows: the end).
    void moveRow(int from, int destination);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuildRows();
    void refresh();
    int destinationAt(int y) const;

    PDFMergeModel &m_model;
    QLabel *m_count = nullptr;
    QLabel *m_total = nullptr;
    QPushButton *m_add = nullptr;
    QToolButton *m_actions = nullptr;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_rows = nullptr;
};

} // namespace qb
