/*
 * Shows a loading page until the loader delivers a listing, then swaps in a view built from it.
 * Control runs from preparePreview to the loader and back through its resultReady signal to
 * installPreview, which announces the new view once it is current.
 */
#include "PreviewWindow.h"

#include "Colors.h"
#include "Fonts.h"
#include "Loc.h"
#include "PreviewView.h"

#include <QLabel>
#include <QProgressBar>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace qb {

PreviewWindow::PreviewWindow(PreviewLoader::Builder builder, QWidget *parent)
    : QWidget(parent)
    , m_loader(new PreviewLoader(std::move(builder), this))
    , m_stack(new QStackedLayout(this))
    , m_loading(new QWidget(this))
{
    resize(kSize);
    setMinimumSize(PreviewView::kMinimumSize);
    auto *column = new QVBoxLayout(m_loading);
    column->addStretch();
    auto *spinner = new QProgressBar(m_loading);
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(160, 6);
    column->addWidget(spinner, 0, Qt::AlignHCenter);
    auto *text = new QLabel(localized(QStringLiteral("Đang đọc nội dung…")), m_loading);
    text->setFont(uiFont(12));
    text->setAlignment(Qt::AlignHCenter);
    text->setObjectName(QStringLiteral("loadingText"));
    column->addWidget(text);
    column->addStretch();
    // The first widget added to a QStackedLayout becomes current, so the loading page shows
    // without a further call.
    m_stack->addWidget(m_loading);
    connect(m_loader, &PreviewLoader::resultReady, this, &PreviewWindow::installPreview);
}

void PreviewWindow::preparePreview(const QUrl &url)
{
    setWindowTitle(url.fileName().isEmpty() ? url.toLocalFile() : url.fileName());
    m_loader->prepare(url);
}

void PreviewWindow::installPreview(const PreviewResult &result)
{
    // A later preparation replaces the earlier view.
    if (m_view) {
        // Taking a widget out of the layout does not delete it; deleteLater waits until pending
        // events are done with it.
        m_stack->removeWidget(m_view);
        m_view->deleteLater();
    }
    m_view = new PreviewView(result, {}, this);
    m_stack->addWidget(m_view);
    m_stack->setCurrentWidget(m_view);
    emit previewInstalled();
}

} // namespace qb

#include "moc_PreviewWindow.cpp"
