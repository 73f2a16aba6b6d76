#include "BundleInfo.h"
#include "MemoryRelief.h"
#include "OpenFileLimit.h"
#include "QuillbrookApp.h"

#include <QApplication>
#include <cstdio>
#include <cstring>

int main(int argc, char *argv[])
{
    // The updater asks a downloaded program for its version before it swaps it in.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("%s\n", qb::appVersion().toUtf8().constData());
        return 0;
    }
    qb::MemoryRelief::configureAllocator();
    qb::raiseOpenFileLimit();
    QApplication application(argc, argv);
    qb::QuillbrookApp::configureApplication();
    qb::QuillbrookApp program;
    if (!program.start())
        return 0;
    return application.exec();
}
