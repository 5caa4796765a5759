// Runs every test class of the core folder in one executable.
#include "CoreTests.h"

#include <QApplication>
#include <QTest>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int status = 0;
    for (auto& make : coreTestFactories()) {
        std::unique_ptr<QObject> t = make();
        status |= QTest::qExec(t.get(), argc, argv);
    }
    return status;
}

std::vector<TestFactory>& coreTestFactories()
{
    static std::vector<TestFactory> f;
    return f;
}
