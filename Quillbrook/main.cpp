/*
 * Prepares the process and runs the event loop, or exits with 0 if start() returns false.
 */
#include "OpenFileLimit.h"
#include "QuillbrookApp.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    qb::raiseOpenFileLimit();
    QApplication application(argc, argv);
    qb::QuillbrookApp::configureApplication();
    qb::QuillbrookApp program;
    if (!program.start())
        return 0;
    return application.exec();
}
