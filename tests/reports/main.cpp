// Runs every test class of the reports folder in one executable.
#include "ReportsTests.h"
#include "VMessage.h"

#include <QApplication>
#include <QTest>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    installUiPrompter();
    int status = 0;
    for (auto& make : reportsTestFactories()) {
        std::unique_ptr<QObject> t = make();
        status |= QTest::qExec(t.get(), argc, argv);
    }
    return status;
}

std::vector<TestFactory>& reportsTestFactories()
{
    static std::vector<TestFactory> f;
    return f;
}
