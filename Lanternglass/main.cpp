#include "CurrentLanguage.h"

#include <QCoreApplication>

// The extension's process. It holds no window yet: the preview window is built on the core
// library (scanner, archive reader) and is started here once it exists.
int main(int argc, char *argv[])
{
    // This copy of the translation lookup only reads the language, following the system when
    // the user has chosen none.
    qb::setLocRole(qb::LocRole::extension);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Lanternglass"));
    return 0;
}
