#pragma once

#include "PDFMergeViewState.h"

#include <QMap>
#include <QWidget>

class QAbstractButton;
class QSlider;
class QToolButton;

namespace qb {

class PDFMergeModel;

// The row above the page grid: rotate, duplicate, delete, insert, reverse and move pages, the
// selection menu, undo and redo, and the thumbnail size slider. Each control calls one model
// operation; enabled states follow the model at once.
class PageToolbar final : public QWidget
{
    Q_OBJECT
public:
    explicit PageToolbar(PDFMergeModel &model, QWidget *parent = nullptr);
    QAbstractButton *button(MergeViewState::PageTool tool) const { return m_buttons.value(tool); }
    QSlider *sizeSlider() const { return m_slider; }

private:
    static constexpr qreal kGroupSpacing = 14;
    void refresh();

    PDFMergeModel &m_model;
    QMap<MergeViewState::PageTool, QAbstractButton *> m_buttons;
    QSlider *m_slider = nullptr;
};

} // namespace qb
