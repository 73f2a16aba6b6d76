#pragma once

#include <QWidget>

class QSplitter;

namespace qb {

class PDFMergeModel;
class PageGridPane;
class PreviewPane;
class SourceListPane;

// The merge window's content: the source list, the page column and the result column side by
// side in a splitter over a tinted background; files dropped anywhere are added (one addURLs
// call per file); the window's twelve keyboard shortcuts.
class PDFMergeView final : public QWidget
{
    Q_OBJECT
public:
    explicit PDFMergeView(PDFMergeModel &model, QWidget *parent = nullptr);

    SourceListPane *sourcePane() const { return m_sources; }
    PageGridPane *pagePane() const { return m_pages; }
    PreviewPane *previewPane() const { return m_preview; }
    QSplitter *splitter() const { return m_splitter; }
    bool fileDropTargeted() const { return m_dropTargeted; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void addShortcuts();
    void setDropTargeted(bool on);

    PDFMergeModel &m_model;
    QSplitter *m_splitter = nullptr;
    SourceListPane *m_sources = nullptr;
    PageGridPane *m_pages = nullptr;
    PreviewPane *m_preview = nullptr;
    bool m_dropTargeted = false;
};

} // namespace qb
