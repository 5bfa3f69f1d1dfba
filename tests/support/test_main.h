#pragma once

#include <algorithm>
#include <vector>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaMethod>
#include <QTest>

// CTest can run the slow parts of one binary side by side, each an entry of its own, chosen by
// the environment (comma-separated lists):
//   QUENDRAL_TEST_CLASSES        runs only these classes;
//   QUENDRAL_SKIP_TEST_CLASSES   runs all the others;
//   QUENDRAL_SKIP_TEST_FUNCTIONS runs every test function of a class but these ("Class::function").
// The entry that runs "the rest" names what it leaves out, so a class or function added later runs
// in it without being listed anywhere.
namespace quendral::test {

inline QList<QByteArray> listFromEnvironment(const char *name)
{
    const QByteArray value = qgetenv(name);
    return value.isEmpty() ? QList<QByteArray>() : value.split(',');
}

// The test functions QtTest would run for `object`, in its order, less the skipped ones.
inline QList<QByteArray> functionsNotSkipped(const QMetaObject &object, const QList<QByteArray> &skipped)
{
    static const QList<QByteArray> special{"initTestCase", "cleanupTestCase", "init", "cleanup"};
    QList<QByteArray> kept;
    for (int i = object.methodOffset(); i < object.methodCount(); ++i) {
        const QMetaMethod method = object.method(i);
        const QByteArray name = method.name();
        if (method.methodType() != QMetaMethod::Slot || method.access() != QMetaMethod::Private ||
            method.parameterCount() != 0 || special.contains(name) || name.endsWith("_data"))
            continue;
        if (!skipped.contains(QByteArray(object.className()) + "::" + name))
            kept.append(name);
    }
    return kept;
}

} // namespace quendral::test

template <typename Test> int runOneTest(int argc, char **argv)
{
    using namespace quendral::test;
    const QByteArray name(Test::staticMetaObject.className());
    const QList<QByteArray> only = listFromEnvironment("QUENDRAL_TEST_CLASSES");
    if ((!only.isEmpty() && !only.contains(name)) || listFromEnvironment("QUENDRAL_SKIP_TEST_CLASSES").contains(name))
        return 0;
    const QList<QByteArray> skipped = listFromEnvironment("QUENDRAL_SKIP_TEST_FUNCTIONS");
    const bool skipsHere = std::any_of(skipped.cbegin(), skipped.cend(),
                                       [&name](const QByteArray &s) { return s.startsWith(name + "::"); });
    Test test;
    if (!skipsHere)
        return QTest::qExec(&test, argc, argv) != 0 ? 1 : 0;
    // The functions left are named on the command line, after the options the run was given.
    QList<QByteArray> functions = functionsNotSkipped(Test::staticMetaObject, skipped);
    const QList<QByteArray> all = functionsNotSkipped(Test::staticMetaObject, {});
    for (const QByteArray &s : skipped) {
        if (s.startsWith(name + "::") && !all.contains(s.mid(name.size() + 2))) {
            qWarning("QUENDRAL_SKIP_TEST_FUNCTIONS names %s, which %s does not have", s.constData(), name.constData());
            return 1;
        }
    }
    if (functions.isEmpty())
        return 0;
    std::vector<char *> args(argv, argv + argc);
    for (QByteArray &function : functions)
        args.push_back(function.data());
    return QTest::qExec(&test, int(args.size()), args.data()) != 0 ? 1 : 0;
}

// Runs several test classes in one binary; the exit code counts the failed classes.
// QtTest 6.4 keeps a QSKIP from initTestCase() in force for every later class of the binary,
// which then run no test and still pass: skip in init() instead.
// A class the environment names that the binary does not have fails the run: an entry choosing
// only it would otherwise pass having run nothing.
template <typename... Tests> int runTests(int argc, char **argv)
{
    using namespace quendral::test;
    const QList<QByteArray> classes{QByteArray(Tests::staticMetaObject.className())...};
    for (const char *variable : {"QUENDRAL_TEST_CLASSES", "QUENDRAL_SKIP_TEST_CLASSES"}) {
        for (const QByteArray &name : listFromEnvironment(variable)) {
            if (!classes.contains(name)) {
                qWarning("%s names %s, which this binary does not have", variable, name.constData());
                return 1;
            }
        }
    }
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
