/*
 * Shows where the panel is looking and how far the index has got, in two rows that keep no copy of
 * that state: each refresh() reads the controller and the index again, whichever signal led to it.
 * The header has three faces, the whole index, a known folder and a folder not yet known, chosen
 * from the scope and the optional folder. Clicks go through postToMain to the controller, and the
 * row changes when the controller signals back.
 */
#include "HeaderRow.h"

#include "AppPaths.h"
#include "Breadcrumb.h"
#include "Colors.h"
#include "Fonts.h"
#include "IndexManager.h"
#include "Localized.h"
#include "MainThread.h"
#include "SearchController.h"
#include "SearchViewTexts.h"
#include "SpinnerView.h"
#include "SymbolButton.h"
#include "Symbols.h"
#include "ViewText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace qb {

HeaderRow::HeaderRow(SearchController &controller, IndexManager &index, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_index(index)
    , m_parent(new SymbolButton({QStringLiteral("chevron.left"),
                                 11,
                                 QFont::DemiBold,
                                 Colors::primary(),
                                 {22, 22},
                                 Colors::at(Colors::primary(), 0.06),
                                 6},
                                this))
    , m_globalSymbol(new QLabel(this))
    , m_location(makeLabel({}, uiFont(12), Colors::secondary(), this))
    , m_breadcrumb(new Breadcrumb(this))
    , m_count(makeLabel({}, uiFont(11), Colors::secondary(), this))
    , m_openFolder(new SymbolButton(
          {QStringLiteral("arrow.up.forward.app"), 12, QFont::Normal, Colors::secondary(), {22, 22}, {}, 0}, this))
{
    setFixedHeight(34);
    m_parent->setToolTip(localized(QStringLiteral("Lên thư mục cha (← khi ô tìm trống, hoặc Ctrl+↑)")));
    m_openFolder->setToolTip(localized(QStringLiteral("Mở thư mục này trong trình quản lý file")));
    m_globalSymbol->setPixmap(symbolPixmap(QStringLiteral("externaldrive.fill"), 11, Colors::secondary()));

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(6);
    row->addWidget(m_parent);
    row->addWidget(m_globalSymbol);
    row->addWidget(m_location);
    row->addWidget(m_breadcrumb, 1);
    // Takes the spare width while the breadcrumb is hidden, so the location text stays at the
    // left.
    row->addStretch();
    row->addSpacing(8);
    row->addWidget(m_count);
    row->addWidget(m_openFolder);

    SearchController *c = &m_controller;
    connect(m_parent, &QAbstractButton::clicked, c, [c] { postToMain(c, [c] { c->goToParent(); }); });
    connect(m_openFolder, &QAbstractButton::clicked, c, [c] { postToMain(c, [c] { c->openCurrentFolder(); }); });
    // The folder is copied into the inner lambda because the reference need not outlive this call.
    m_breadcrumb->onSelect
        = [c](const QString &folder) { postToMain(c, [c, folder] { c->loadFolder(folder, true, true); }); };
    // These signals share a signature, and each leads to the same full refresh, so their order
    // does not matter.
    for (auto signal : {&SearchController::scopeChanged, &SearchController::currentFolderChanged,
                        &SearchController::isLoadingChanged, &SearchController::truncatedChanged,
                        &SearchController::totalInFolderChanged, &SearchController::folderReadErrorChanged})
        connect(c, signal, this, &HeaderRow::refresh);
    // The index's file count is part of the global location text, which has to follow it.
    connect(&m_index, &IndexManager::fileCountChanged, this, &HeaderRow::refresh);
    refresh();
}

void HeaderRow::refresh()
{
    const bool global = m_controller.scope() == SearchScope::global;
    const std::optional<QString> folder = m_controller.currentFolder();
    // In the global scope the button is off even when canGoUp() is true.
    m_parent->setEnabled(m_controller.canGoUp() && !global);
    m_globalSymbol->setVisible(global);
    // Exactly one of the location and the breadcrumb is visible: without a folder the location
    // stands in, even outside the global scope.
    m_location->setVisible(global || !folder);
    m_breadcrumb->setVisible(!global && folder);
    // The order of the branches matters: the last one may dereference the folder because the one
    // before it has ruled out an empty one.
    if (global)
        m_location->setText(SearchViewTexts::globalLocation(m_index.fileCount()));
    else if (!folder)
        m_location->setText(localized(QStringLiteral("Đang xác định thư mục…")));
    else
        m_breadcrumb->setFolder(*folder, AppPaths::home());
    const bool folderPart = !global && folder;
    // A folder that could not be read has no count to give.
    m_count->setVisible(folderPart && m_controller.folderReadError() == 0);
    // Stays visible after a read error, when the count is hidden.
    m_openFolder->setVisible(folderPart);
    if (folderPart)
        m_count->setText(SearchViewTexts::folderCount(m_controller.totalInFolder(), m_controller.isLoading(),
                                                      m_controller.truncated()));
}

void HeaderRow::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Colors::at(Colors::primary(), 0.025));
}

IndexingRow::IndexingRow(SearchController &controller, IndexManager &index, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_index(index)
    , m_progress(makeLabel({}, uiFont(11), Colors::secondary(), this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 5, 14, 5);
    row->setSpacing(8);
    row->addWidget(new SpinnerView(this));
    row->addWidget(m_progress);
    row->addStretch();
    connect(&m_controller, &SearchController::scopeChanged, this, &IndexingRow::refresh);
    connect(&m_index, &IndexManager::isIndexingChanged, this, &IndexingRow::refresh);
    connect(&m_index, &IndexManager::progressTextChanged, this, &IndexingRow::refresh);
    refresh();
}

void IndexingRow::refresh()
{
    // Set while hidden too, so the row appears with the current text.
    m_progress->setText(m_index.progressText());
    // The two conditions come from different objects, so the constructor connects to scopeChanged
    // as well as isIndexingChanged.
    setVisible(m_index.isIndexing() && m_controller.scope() == SearchScope::global);
}

} // namespace qb

#include "moc_HeaderRow.cpp"
