// Opens the PDFs named on the command line for a merge, as the merge window does, and prints how
// many opened and the window's note about the files it skipped.
#include "MergeInputFiles.h"

#include <QGuiApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const qb::MergeInputFiles inputs = qb::MergeInputFiles::open(app.arguments().mid(1));
    std::printf("%d\n%s\n", int(inputs.opened.size()), qPrintable(inputs.skippedNote()));
    return 0;
}
