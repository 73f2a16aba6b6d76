#include "ArchiveListingHelper.h"
#include "CurrentLanguage.h"

#include <QCoreApplication>
#include <cstring>

// The extension's process. Started with kListArchiveOption it is the helper that lists one
// archive within a memory limit and prints the rows; the window is built on the core library.
int main(int argc, char *argv[])
{
    // This copy of the translation lookup only reads the language, following the system when
    // the user has chosen none.
    qb::setLocRole(qb::LocRole::extension);
    if (argc > 1 && std::strcmp(argv[1], qb::FolderScanner::kListArchiveOption) == 0)
        return qb::FolderScanner::runListArchiveHelper(argc, argv);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Lanternglass"));
    return 0;
}
