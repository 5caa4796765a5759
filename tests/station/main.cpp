// Runs every test class of the station folder in one executable. Arguments that name test
// classes (TestPunch, TestViewer, ...) run only those classes; the rest go to QTest.
#include "StationTests.h"

#include <QApplication>
#include <QTest>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::vector<std::unique_ptr<QObject>> tests;
    for (auto& make : stationTestFactories())
        tests.push_back(make());

    QStringList classes;
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        const bool isClass = std::any_of(tests.begin(), tests.end(), [&](const auto& t) {
            return arg == QLatin1String(t->metaObject()->className());
        });
        if (isClass)
            classes << arg;
        else
            rest.push_back(argv[i]);
    }
    int status = 0;
    for (auto& t : tests) {
        if (!classes.isEmpty() && !classes.contains(QLatin1String(t->metaObject()->className())))
            continue;
        status |= QTest::qExec(t.get(), int(rest.size()), rest.data());
    }
    return status;
}

std::vector<TestFactory>& stationTestFactories()
{
    static std::vector<TestFactory> f;
    return f;
}
