// The main of a folder's test program. Every test class of the folder is linked in with its own
// main (QTEST_MAIN or a main of its file's own) renamed by the build, so a class still runs in a
// process of its own, with the application and environment its file sets up, and an application
// name of its own; the first argument names the class, the rest go to it as to any Qt Test program.
#include "TestMain.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const qb::test::TestClass *find(const char *name)
{
    if (!name)
        return nullptr;
    for (int i = 0; i < qb::test::testClassCount; ++i) {
        if (std::strcmp(qb::test::testClasses[i].name, name) == 0)
            return &qb::test::testClasses[i];
    }
    return nullptr;
}

// The program's settings file, and whatever else is named after the application, belong to the
// class: classes of one folder run side by side, and a language one of them switches to must not
// be the one another starts in.
void nameApplicationAfter(const char *program, const char *testClass)
{
    if (!program)
        program = "tests";
    const char *slash = std::strrchr(program, '/');
    const QString base = QString::fromLocal8Bit(slash ? slash + 1 : program);
    QCoreApplication::setApplicationName(base + QLatin1Char('.') + QLatin1String(testClass));
}

} // namespace

int main(int argc, char *argv[])
{
    const qb::test::TestClass *chosen = argc > 1 ? find(argv[1]) : nullptr;
    if (chosen) {
        for (int i = 1; i + 1 < argc; ++i)
            argv[i] = argv[i + 1];
        argv[--argc] = nullptr;
    } else {
        // A test that starts its own program again (applicationFilePath) with test functions
        // only still reaches its class.
        chosen = find(std::getenv("QB_TEST_CLASS"));
    }
    if (!chosen) {
        std::fprintf(stderr, "usage: %s <test class> [Qt Test options and functions]\ntest classes:\n", argv[0]);
        for (int i = 0; i < qb::test::testClassCount; ++i)
            std::fprintf(stderr, "  %s\n", qb::test::testClasses[i].name);
        return 2;
    }
    ::setenv("QB_TEST_CLASS", chosen->name, 1);
    nameApplicationAfter(argv[0], chosen->name);
    return chosen->main(argc, argv);
}
