#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace qb {

class OutputPanel;
class PDFMergeModel;
class PDFPreviewView;

// The right column of the merge window: a header with the result's page count, the merged
// result (or a placeholder), the zoom bar and the output panel.
class PreviewPane final : public QWidget
{
    Q_OBJECT
public:
    explicit PreviewPane(PDFMergeModel &model, QWidget *parent = nullptr);
    PDFPreviewView *previewView() const { return m_view; }
    OutputPanel *outputPanel() const { return m_output; }
    QString headerCount() const; // empty while there is no preview
    QString scaleText() const;
    QPushButton *fitButton() const { return m_fit; }
    QWidget *zoomBar() const { return m_zoomBar; }
    bool showsPlaceholder() const;

private:
    void previewChanged();
    void refreshZoom();

    PDFMergeModel &m_model;
    QLabel *m_count = nullptr;
    QStackedWidget *m_box = nullptr;
    PDFPreviewView *m_view = nullptr;
    QWidget *m_zoomBar = nullptr;
    QLabel *m_scale = nullptr;
    QPushButton *m_fit = nullptr;
    OutputPanel *m_output = nullptr;
};

} // namespace qb
