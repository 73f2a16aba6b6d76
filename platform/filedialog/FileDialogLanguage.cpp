#include "FileDialogLanguage.h"

#include "FileTypeDescriber.h"
#include "FileTypeName.h"
#include "Loc.h"
#include "Localized.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QMimeDatabase>
#include <QTreeView>

namespace qb {
namespace {

// The columns of Qt's file model.
constexpr int kSizeColumn = 1;
constexpr int kTypeColumn = 2;
constexpr int kDateColumn = 3;

// Types a dialog of the program lists often; the type column is as wide as their names.
const char *const kCommonTypes[] = {"application/pdf", "text/plain", "image/png", "application/zip"};

QTreeView *detailView(QFileDialog *dialog)
{
    return dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
}

} // namespace

FileDialogLanguage::FileDialogLanguage(QFileDialog *dialog)
    : m_dialog(dialog)
{ }

void FileDialogLanguage::attach(QFileDialog *dialog)
{
    QTreeView *view = detailView(dialog);
    if (!view)
        return;
    auto *proxy = new FileDialogLanguage(dialog);
    // A new model resets the columns: the widths and order Qt restored for the user stay.
    const QByteArray columns = view->header()->saveState();
    dialog->setProxyModel(proxy); // the dialog owns it
    view->header()->restoreState(columns);
    dialog->setIconProvider(&FileTypeDescriber::shared());
    // After Qt's catalogue for the new language is in, so the headers are measured in it.
    connect(&Loc::shared(), &Loc::languageChanged, proxy, &FileDialogLanguage::apply);
    proxy->apply();
}

QVariant FileDialogLanguage::data(const QModelIndex &index, int role) const
{
    const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
    if (role != Qt::DisplayRole || !files || (index.column() != kSizeColumn && index.column() != kDateColumn))
        return QIdentityProxyModel::data(index, role);
    const QModelIndex source = mapToSource(index);
    const QLocale locale = m_dialog->locale();
    if (index.column() == kDateColumn)
        return locale.toString(files->lastModified(source), QLocale::ShortFormat);
    return files->isDir(source) ? QString() : locale.formattedDataSize(files->size(source));
}

void FileDialogLanguage::apply()
{
    m_dialog->setLocale(interfaceLocale());
    // The side bar names its places once ("Computer"): set anew, they are named again.
    m_dialog->setSidebarUrls(m_dialog->sidebarUrls());
    // Told the language changed, Qt's file model describes every file it listed again.
    QEvent languageChange(QEvent::LanguageChange);
    QCoreApplication::sendEvent(sourceModel(), &languageChange);
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    if (QTreeView *view = detailView(m_dialog)) {
        const QModelIndex root = view->rootIndex();
        const int rows = rowCount(root);
        if (rows > 0)
            emit dataChanged(index(0, kSizeColumn, root), index(rows - 1, kDateColumn, root), {Qt::DisplayRole});
    }
    widenColumns();
}

// Every column at least as wide as its title, the type column as wide as the names of common
// types in the language, and the date column as wide as a late date of the language.
void FileDialogLanguage::widenColumns()
{
    QTreeView *view = detailView(m_dialog);
    QHeaderView *header = view->header();
    const int margins = 2 * view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 8;
    const auto textWidth = [&](const QString &text) { return view->fontMetrics().horizontalAdvance(text) + margins; };
    for (int section = 0; section < header->count(); ++section) {
        int needed = header->sectionSizeHint(section);
        if (section == kTypeColumn) {
            const QMimeDatabase types;
            for (const char *type : kCommonTypes)
                needed = qMax(needed, textWidth(fileTypeName(types.mimeTypeForName(QLatin1String(type)))));
        }
        if (section == kDateColumn) {
            const QDateTime late(QDate(2026, 12, 28), QTime(23, 58));
            needed = qMax(needed, textWidth(m_dialog->locale().toString(late, QLocale::ShortFormat)));
        }
        if (header->sectionSize(section) < needed)
            header->resizeSection(section, needed);
    }
}

} // namespace qb

#include "moc_FileDialogLanguage.cpp"
