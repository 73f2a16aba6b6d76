/*
 * Builds the page column of the merge window and keeps its status row in step with the model. The
 * constructor stacks the toolbar, a switch between the grid and the drop hint, and the status row.
 * Signals from the document, the selection, the model and the saver then lead to the same refresh,
 * which reads the state afresh instead of patching the part that changed, so the order in which
 * signals arrive does not matter. The text getters report what the widgets hold, not the model.
 */
#include "PageGridPane.h"

#include "Colors.h"
#include "Fonts.h"
#include "Localized.h"
#include "PDFMergeModel.h"
#include "PDFMergeViewState.h"
#include "PageGridView.h"
#include "PageToolbar.h"
#include "Shapes.h"
#include "Symbols.h"
#include "ViewText.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>

namespace qb {

namespace {

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: rgba(0,0,0,30);"));
    return line;
}

// The badge of the drop hint: a soft red-to-accent disc with the documents symbol.
class HintBadge final : public QWidget
{
public:
    explicit HintBadge(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(110, 110);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(linearGradient(rect(), Colors::at(Colors::system(SystemColor::red), 0.18),
                                  Colors::at(Colors::accent(), 0.15), GradientDirection::topLeftToBottomRight));
        p.drawEllipse(rect());
        drawSymbol(p, rect(), QStringLiteral("doc.on.doc"), 44, Colors::secondary(), QFont::Light);
    }
};

// One line cut in its middle to the width it has, never wrapped; the whole text is its tooltip.
class MiddleElidedLabel final : public QLabel
{
public:
    explicit MiddleElidedLabel(QWidget *parent)
        : QLabel(parent)
    {
        // Ignored drops the text's own width from the layout, so a long message cannot widen the
        // pane; the label takes what the row leaves it.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    // The tooltip is the sole store of the text: QLabel's own text stays empty, and both the
    // painting and activityText() read the tooltip back. Calling setText() here would not change
    // what is drawn.
    void setFullText(const QString &text)
    {
        setToolTip(text);
        update();
    }

protected:
    // The cut is worked out at each paint from the current width, so a resize needs no extra
    // handling. A text that fits is drawn whole, against the right edge next to the activity icon.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setFont(font());
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(rect(), Qt::AlignRight | Qt::AlignVCenter,
                   fontMetrics().elidedText(toolTip(), Qt::ElideMiddle, width()));
    }
};

// The stretches before and after the contents share the spare height equally, which keeps the hint
// centred vertically.
QWidget *dropHint(PDFMergeModel &model, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setSpacing(14);
    column->addStretch();
    column->addWidget(new HintBadge(box), 0, Qt::AlignHCenter);
    column->addWidget(makeLabel(localized(QStringLiteral("Kéo thả các file PDF vào đây")),
                                uiFont(17, QFont::DemiBold, FontDesign::rounded), Colors::primary(), box),
                      0, Qt::AlignHCenter);
    column->addWidget(makeLabel(localized(QStringLiteral("hoặc bấm “Thêm file” – có thể chọn cả thư mục")), uiFont(12),
                                Colors::secondary(), box),
                      0, Qt::AlignHCenter);
    auto *add = new QPushButton(localized(QStringLiteral("Thêm file PDF…")), box);
    add->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border-radius: 7px; padding: 7px 16px; }")
            .arg(Colors::accent().name()));
    add->setFont(uiFont(13));
    QObject::connect(add, &QPushButton::clicked, &model, &PDFMergeModel::presentOpenPanel);
    column->addWidget(add, 0, Qt::AlignHCenter);
    column->addStretch();
    return box;
}

} // namespace

PageGridPane::PageGridPane(PDFMergeModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_toolbar = new PageToolbar(model, this);
    layout->addWidget(m_toolbar);
    layout->addWidget(divider(this));
    m_stack = new QStackedWidget(this);
    m_grid = new PageGridView(model, m_stack);
    // The order of these two calls fixes the stack's indexes: 0 is the grid, 1 the drop hint.
    // refreshStatus() and showsDropHint() rely on those numbers.
    m_stack->addWidget(m_grid);
    m_stack->addWidget(dropHint(model, m_stack));
    layout->addWidget(m_stack, 1);
    layout->addWidget(divider(this));

    auto *status = new QHBoxLayout;
    status->setContentsMargins(14, 8, 14, 8);
    status->setSpacing(10);
    m_count = makeLabel(QString(), uiFont(11), Colors::primary(), this);
    m_selection = makeLabel(QString(), uiFont(11), Colors::accent(), this);
    m_busy = makeLabel(QString(), uiFont(11), Colors::primary(), this);
    m_activityIcon = new QLabel(this);
    m_activity = new MiddleElidedLabel(this);
    m_activity->setFont(uiFont(11));
    // With the Ignored policy nothing else would hold the label open, so this keeps 40 pixels for
    // it in a narrow window.
    m_activity->setMinimumWidth(40);
    status->addWidget(m_count);
    status->addWidget(m_selection);
    status->addSpacing(8);
    status->addWidget(m_activity, 1);
    status->addWidget(m_activityIcon);
    layout->addLayout(status);

    connect(&model.document(), &PDFMergeDocument::edited, this, &PageGridPane::refreshStatus);
    connect(&model.selection(), &PDFPageSelection::selectedChanged, this, &PageGridPane::refreshStatus);
    connect(&model, &PDFMergeModel::messageChanged, this, &PageGridPane::refreshStatus);
    connect(&model.saver(), &PDFMergeSaver::busyTextChanged, this, &PageGridPane::refreshStatus);
    // The connections report later changes only, so the first state has to be read by hand.
    refreshStatus();
}

bool PageGridPane::showsDropHint() const
{
    return m_stack->currentIndex() == 1;
}

QString PageGridPane::pageCountText() const
{
    return m_count->text();
}

QString PageGridPane::selectionText() const
{
    // isHidden() tells whether the label itself was hidden, whereas isVisible() would also be
    // false before the window is first shown.
    return m_selection->isHidden() ? QString() : m_selection->text();
}

QString PageGridPane::activityText() const
{
    return m_activity->toolTip();
}

void PageGridPane::refreshStatus()
{
    m_stack->setCurrentIndex(m_model.document().pages().isEmpty() ? 1 : 0);
    m_count->setText(MergeViewState::pageCountText(m_model.document().pages().size()));
    const std::optional<QString> selection = MergeViewState::selectionCountText(m_model);
    m_selection->setText(selection.value_or(QString()));
    m_selection->setHidden(!selection);
    QString text;
    QColor colour = Colors::tertiary();
    QString symbol;
    // The busy text wins over a message. The message is not cleared here, so it shows again once
    // the saver's busy text is gone, if the model still has it.
    if (const auto busy = m_model.saver().busyText()) {
        text = *busy;
        colour = Colors::primary();
        symbol = QStringLiteral("arrow.triangle.2.circlepath");
    } else if (const auto message = m_model.message()) {
        text = *message;
        colour = MergeViewState::messageColor(m_model);
        symbol = MergeViewState::messageSymbol(m_model);
    } else {
        text = MergeViewState::gridHint();
    }
    // The header knows the member as a plain QLabel because its class is local to this source. The
    // cast holds as long as the constructor creates a MiddleElidedLabel for it.
    static_cast<MiddleElidedLabel *>(m_activity)->setFullText(text);
    setLabelColor(m_activity, colour);
    // The hint has no symbol: the old picture is dropped and the icon hidden, which gives its room
    // to the text.
    m_activityIcon->setPixmap(symbol.isEmpty() ? QPixmap() : symbolPixmap(symbol, 11, colour, QFont::Normal, 2.0));
    m_activityIcon->setVisible(!symbol.isEmpty());
}

} // namespace qb

#include "moc_PageGridPane.cpp"
