#include "AppPaths.h"
#include "CurrentLanguage.h"
#include "DefaultsStore.h"
#include "EntryPreviewPanel.h"
#include "Loc.h"
#include "PreviewKinds.h"
#include "PreviewWindow.h"

#include <QApplication>
#include <QFileInfo>
#include <QLocale>
#include <QTextStream>

namespace {

// The interface language the user chose in the program ("app.language" of its settings), and
// the program's own first language when there is none: the previewer speaks as the program does.
void adoptProgramLanguage()
{
    const qb::DefaultsStore program(qb::AppPaths::configFolder() + QStringLiteral("/Quillbrook.plist"));
    qb::Loc::shared().setLanguage(
        qb::resolveInitialLanguage(qb::LocRole::extension, program, QLocale::system().uiLanguages()));
}

} // namespace

// The extension's process: `Lanternglass PATH` shows the preview window of a folder or an
// archive, and the entry preview of any other file. Archives are listed by the small helper
// executable placed next to this one.
int main(int argc, char *argv[])
{
    qb::setLocRole(qb::LocRole::extension);

    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Lanternglass"));
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2) {
        QTextStream(stderr) << "usage: Lanternglass PATH\n";
        return 2;
    }
    adoptProgramLanguage();
    const QFileInfo target(arguments[1]);
    if (target.isFile() && qb::listingKind(target.absoluteFilePath()) == qb::ListingKind::folder) {
        qb::EntryPreviewPanel panel;
        panel.setWindowTitle(target.fileName());
        panel.resize(qb::PreviewWindow::kSize);
        QObject::connect(&panel, &qb::EntryPreviewPanel::closeRequested, &panel, &QWidget::close);
        panel.showFile(QUrl::fromLocalFile(target.absoluteFilePath()));
        panel.show();
        return app.exec();
    }
    const QString helper = QCoreApplication::applicationDirPath() + QStringLiteral("/lanternglass-list");
    qb::PreviewWindow window([helper](const QUrl &url) { return qb::buildPreviewResult(url, helper); });
    window.preparePreview(QUrl::fromLocalFile(target.absoluteFilePath()));
    window.show();
    return app.exec();
}
