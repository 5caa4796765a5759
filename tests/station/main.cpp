// Runs every test class of the station folder in one executable.
#include "StationTests.h"

#include <QApplication>
#include <QTest>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int status = 0;
    for (auto& make : stationTestFactories()) {
        std::unique_ptr<QObject> t = make();
        status |= QTest::qExec(t.get(), argc, argv);
    }
    return status;
}

std::vector<TestFactory>& stationTestFactories()
{
    static std::vector<TestFactory> f;
    return f;
}
