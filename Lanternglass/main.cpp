#include <QCoreApplication>

// The extension's process. It holds no window yet: the preview window is built on the core
// library (scanner, archive reader) and is started here once it exists.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Lanternglass"));
    return 0;
}
