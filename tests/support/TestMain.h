#pragma once

namespace qb::test {

// One test class of a folder's test program: its name (the file name without "tst_") and its
// file's main, renamed by the build (qb_add_test in cmake/Quillbrook.cmake).
struct TestClass
{
    const char *name;
    int (*main)(int argc, char *argv[]);
};

// Written by the build for each folder's program.
extern const TestClass testClasses[];
extern const int testClassCount;

} // namespace qb::test
