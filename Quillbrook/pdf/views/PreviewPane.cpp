/*
 * Builds the preview column and keeps it in step with the merge model. Control runs in a circle:
 * the buttons change the model's zoom, the model signals, and the slots here copy its state into
 * the labels and the page view. The page view in turn reports the scale it shows through a
 * callback that passes it on with the model. Nothing about the zoom is stored in the pane itself,
 * so the model stays the one place to read or change it.
 */
#include "PreviewPane.h"

#include "Colors.h"
#include "Fonts.h"
#include "Localized.h"
#include "MergeIconButton.h"
#include "OutputPanel.h"
#include "PDFMergeModel.h"
#include "PDFMergeViewState.h"
#include "PDFPreviewView.h"
#include "Symbols.h"
#include "ViewText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

namespace qb {

namespace {

// Equal stretches above and below keep the icon and text in the middle of the box at any height.
QWidget *placeholder(QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setSpacing(6);
    column->addStretch();
    auto *icon = new QLabel(box);
    icon->setPixmap(
        symbolPixmap(QStringLiteral("doc.text.magnifyingglass"), 30, Colors::secondary(), QFont::Light, 2.0));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    auto *text
        = makeLabel(localized(QStringLiteral("Kết quả hợp nhất sẽ hiện ở đây")), uiFont(12), Colors::secondary(), box);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    column->addStretch();
    return box;
}

} // namespace

PreviewPane::PreviewPane(PDFMergeModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 38, 16, 10);
    auto *eye = new QLabel(this);
    eye->setPixmap(symbolPixmap(QStringLiteral("eye"), 13, Colors::primary(), QFont::DemiBold, 2.0));
    header->addWidget(eye);
    header->addSpacing(2);
    header->addWidget(makeLabel(localized(QStringLiteral("Xem trước kết quả")), uiFont(13, QFont::DemiBold),
                                Colors::primary(), this));
    header->addStretch();
    m_count = makeLabel(QString(), uiFont(11), Colors::secondary(), this);
    header->addWidget(m_count);
    layout->addLayout(header);

    m_box = new QStackedWidget(this);
    m_box->setContentsMargins(14, 0, 14, 0);
    m_box->setStyleSheet(QStringLiteral("QStackedWidget { background: #e6e6ea; border: 1px solid rgba(0,0,0,25); "
                                        "border-radius: 14px; }"));
    m_view = new PDFPreviewView(m_box);
    // The flag passed along with the scale tells whether the view chose it itself. The lambda
    // holds the pane, which owns the view through m_box, so the two go together.
    m_view->setScaleReport(
        [this](double scale, bool automatic) { MergeViewState::previewScaleChanged(m_model, scale, automatic); });
    // The order of these two calls fixes the stack's indexes: 0 is the document view, 1 the
    // placeholder. previewChanged and showsPlaceholder use the bare numbers, so a page added
    // before them would break both.
    m_box->addWidget(m_view);
    m_box->addWidget(placeholder(m_box));
    auto *boxRow = new QHBoxLayout;
    boxRow->setContentsMargins(14, 0, 14, 0);
    boxRow->addWidget(m_box);
    // The stretch of 1 hands spare height to the preview, leaving the zoom bar and output panel at
    // their own size.
    layout->addLayout(boxRow, 1);

    m_zoomBar = new QWidget(this);
    auto *zoom = new QHBoxLayout(m_zoomBar);
    zoom->setContentsMargins(14, 8, 14, 0);
    zoom->setSpacing(6);
    auto *out
        = new MergeIconButton(QStringLiteral("minus.magnifyingglass"), Colors::primary(), QSize(28, 24), 12, m_zoomBar);
    out->setToolTip(localized(QStringLiteral("Thu nhỏ (Ctrl+−)")));
    connect(out, &QAbstractButton::clicked, &m_model, &PDFMergeModel::zoomOut);
    zoom->addWidget(out);
    m_scale = makeLabel(QString(), uiFont(11, QFont::DemiBold, FontDesign::rounded), Colors::primary(), m_zoomBar);
    // A minimum width stops the plus button from shifting when the scale text gets shorter or
    // longer within it.
    m_scale->setMinimumWidth(46);
    m_scale->setAlignment(Qt::AlignCenter);
    zoom->addWidget(m_scale);
    auto *in
        = new MergeIconButton(QStringLiteral("plus.magnifyingglass"), Colors::primary(), QSize(28, 24), 12, m_zoomBar);
    in->setToolTip(localized(QStringLiteral("Phóng to (Ctrl++)")));
    connect(in, &QAbstractButton::clicked, &m_model, &PDFMergeModel::zoomIn);
    zoom->addWidget(in);
    zoom->addStretch();
    auto *actual = new QPushButton(localized(QStringLiteral("100%")), m_zoomBar);
    actual->setToolTip(localized(QStringLiteral("Kích thước thật")));
    connect(actual, &QPushButton::clicked, this, [this] { m_model.setPreviewZoom(1.0); });
    zoom->addWidget(actual);
    m_fit = new QPushButton(m_zoomBar);
    m_fit->setToolTip(localized(QStringLiteral("Tự co giãn vừa khung xem trước (Ctrl+0)")));
    // No value means automatic fitting, while the button above sets 1.0 as a fixed zoom that stays
    // until changed.
    connect(m_fit, &QPushButton::clicked, this, [this] { m_model.setPreviewZoom(std::nullopt); });
    zoom->addWidget(m_fit);
    layout->addWidget(m_zoomBar);

    m_output = new OutputPanel(model, this);
    layout->addWidget(m_output);

    connect(&m_model, &PDFMergeModel::previewChanged, this, &PreviewPane::previewChanged);
    // A new page leaves the header and zoom bar as they are, so only the view is told.
    connect(&m_model, &PDFMergeModel::previewPageChanged, this,
            [this] { m_view->apply(m_model.previewPage(), m_model.previewZoom()); });
    connect(&m_model, &PDFMergeModel::previewZoomChanged, this, &PreviewPane::refreshZoom);
    connect(&m_model, &PDFMergeModel::previewScaleChanged, this, &PreviewPane::refreshZoom);
    // The signals report later changes only, so the first state is filled in by hand. It has to
    // come last, since it touches the labels, the stack, the zoom bar and the view made above.
    previewChanged();
}

QString PreviewPane::headerCount() const
{
    return m_count->text();
}

QString PreviewPane::scaleText() const
{
    return m_scale->text();
}

bool PreviewPane::showsPlaceholder() const
{
    return m_box->currentIndex() == 1;
}

// Handles both a new result and its loss: a null preview clears the count, brings up the
// placeholder and disables the zoom bar. The document goes to the view before the page and zoom
// are applied, because those refer to the new document.
void PreviewPane::previewChanged()
{
    const MergedPreview &preview = m_model.preview();
    m_count->setText(preview.isNull() ? QString() : MergeViewState::pageCountText(preview.pageCount));
    m_box->setCurrentIndex(preview.isNull() ? 1 : 0);
    m_zoomBar->setEnabled(!preview.isNull());
    m_view->showDocument(preview.bytes);
    m_view->apply(m_model.previewPage(), m_model.previewZoom());
    refreshZoom();
}

// Serves both the zoom and the scale signal, as the text shows the actual scale while the fit
// button depends on the chosen zoom. That button is enabled only while a fixed zoom is set, since
// otherwise the view is fitting already.
void PreviewPane::refreshZoom()
{
    m_scale->setText(MergeViewState::scaleText(m_model.previewScale()));
    m_fit->setText(MergeViewState::fitButtonTitle(m_model));
    m_fit->setEnabled(m_model.previewZoom().has_value());
    m_view->apply(m_model.previewPage(), m_model.previewZoom());
}

} // namespace qb

#include "moc_PreviewPane.cpp"
