#pragma once

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTest>

// QUENDRAL_TEST_CLASSES (class names, comma-separated) runs only those classes, so that CTest
// can run the slow classes of one binary side by side.
template <typename Test> int runOneTest(int argc, char **argv)
{
    const QByteArray only = qgetenv("QUENDRAL_TEST_CLASSES");
    if (!only.isEmpty() && !only.split(',').contains(QByteArray(Test::staticMetaObject.className())))
        return 0;
    Test test;
    return QTest::qExec(&test, argc, argv) != 0 ? 1 : 0;
}

// Runs several test classes in one binary; the exit code counts the failed classes.
// QtTest 6.4 keeps a QSKIP from initTestCase() in force for every later class of the binary,
// which then run no test and still pass: skip in init() instead.
template <typename... Tests> int runTests(int argc, char **argv)
{
    return (runOneTest<Tests>(argc, argv) + ...);
}

#define QUENDRAL_TEST_MAIN_CORE(...)                                                                              \
    int main(int argc, char **argv)                                                                               \
    {                                                                                                             \
        QCoreApplication app(argc, argv);                                                                         \
        return runTests<__VA_ARGS__>(argc, argv);                                                                 \
    }

#define QUENDRAL_TEST_MAIN_GUI(...)                                                                               \
    int main(int argc, char **argv)                                                                               \
    {                                                                                                             \
        QGuiApplication app(argc, argv);                                                                          \
        return runTests<__VA_ARGS__>(argc, argv);                                                                 \
    }
