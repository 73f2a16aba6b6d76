/*
 * Lays out the selected row's icon, texts and three buttons once, then updates them in place.
 * refresh() is the single path for data: three controller signals lead to it, it reads the
 * selection afresh and keeps nothing of it but whether there was one. Clicks travel the other way,
 * through postToMain to the controller, and pass no path along, since the controller knows its own
 * selection.
 */
#include "DetailBar.h"

#include "AppPaths.h"
#include "Colors.h"
#include "ElidedLabel.h"
#include "Fonts.h"
#include "IconCache.h"
#include "IndexPaths.h"
#include "Localized.h"
#include "MainThread.h"
#include "SearchController.h"
#include "SearchViewTexts.h"
#include "SymbolButton.h"
#include "ViewText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace qb {

namespace {

SymbolButton *detailButton(const QString &symbol, QWidget *parent)
{
    return new SymbolButton(
        {symbol, 12, QFont::Normal, Colors::secondary(), {26, 24}, Colors::at(Colors::primary(), 0.06), 6}, parent);
}

} // namespace

DetailBar::DetailBar(SearchController &controller, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_icon(new QLabel(this))
    , m_name(new ElidedLabel(Qt::ElideMiddle, uiFont(12, QFont::DemiBold), Colors::primary(), this))
    , m_path(new ElidedLabel(Qt::ElideLeft, uiFont(10.5), Colors::secondary(), this))
    , m_detail(makeLabel({}, uiFont(10.5), Colors::tertiary(), this))
    , m_reveal(detailButton(QStringLiteral("folder"), this))
    , m_copy(detailButton(QStringLiteral("doc.on.doc"), this))
    , m_open(detailButton(QStringLiteral("arrow.up.right.square"), this))
{
    m_icon->setFixedSize(30, 30);
    m_icon->setScaledContents(true);
    m_reveal->setToolTip(localized(QStringLiteral("Hiện trong trình quản lý file (Ctrl+Enter)")));
    m_copy->setToolTip(localized(QStringLiteral("Sao chép đường dẫn")));

    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(m_name);
    texts->addWidget(m_path);
    texts->addWidget(m_detail);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 7, 14, 7);
    row->setSpacing(10);
    row->addWidget(m_icon);
    // The stretch gives spare width to the texts, so the buttons stay at the right edge.
    row->addLayout(texts, 1);
    row->addSpacing(8);
    row->addWidget(m_reveal);
    row->addWidget(m_copy);
    row->addWidget(m_open);

    SearchController *c = &m_controller;
    // The lambdas capture the controller pointer and not this, so the work handed over does not
    // touch the bar.
    connect(m_reveal, &QAbstractButton::clicked, c, [c] { postToMain(c, [c] { c->revealSelected(); }); });
    connect(m_copy, &QAbstractButton::clicked, c, [c] { postToMain(c, [c] { c->copySelectedPath(); }); });
    connect(m_open, &QAbstractButton::clicked, c, [c] { postToMain(c, [c] { c->openSelected(); }); });
    // The braced list needs one common pointer type, so a signal with other parameters has to get
    // its own connect.
    for (auto signal : {&SearchController::resultsChanged, &SearchController::selectedIndexChanged,
                        &SearchController::selectedDetailChanged})
        connect(c, signal, this, &DetailBar::refresh);
    // The signals report later changes; the starting selection has to be read here.
    refresh();
}

void DetailBar::refresh()
{
    const std::optional<FileItem> item = m_controller.selectedItem();
    const bool hasItem = item.has_value();
    setVisible(hasItem);
    if (hasItem != m_hasItem) {
        // Stored before the signal goes out, so a slot calling hasItem() reads the new value.
        m_hasItem = hasItem;
        emit hasItemChanged(hasItem);
    }
    if (!item)
        return;
    m_icon->setPixmap(IconCache::shared().icon(item->id, item->isDirectory, item->isPackage));
    m_name->setText(shownName(item->name));
    m_path->setText(shownName(SearchViewTexts::detailPathLine(item->id, AppPaths::home())));
    m_detail->setText(m_controller.selectedDetail());
    m_detail->setVisible(!m_controller.selectedDetail().isEmpty());
    // A package is a directory too, but gets the symbol and tooltip of a file.
    const bool folder = item->isDirectory && !item->isPackage;
    m_open->setSymbol(folder ? QStringLiteral("arrow.right.circle") : QStringLiteral("arrow.up.right.square"));
    m_open->setToolTip(SearchViewTexts::openHelp(folder));
}

void DetailBar::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Colors::at(Colors::primary(), 0.03));
}

} // namespace qb

#include "moc_DetailBar.cpp"
