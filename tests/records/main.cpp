// Runs every test class of the records folder in one executable.
#include "RecordsTests.h"
#include "VMessage.h"

#include <QApplication>
#include <QTest>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    installUiPrompter();
    int status = 0;
    for (auto& make : recordsTestFactories()) {
        std::unique_ptr<QObject> t = make();
        status |= QTest::qExec(t.get(), argc, argv);
    }
    return status;
}

std::vector<TestFactory>& recordsTestFactories()
{
    static std::vector<TestFactory> f;
    return f;
}
