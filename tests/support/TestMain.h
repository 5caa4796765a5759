#pragma once

#include <QApplication>
#include <QTest>

void installUiPrompter();

// One test class per executable, so a run names the class that failed or hung.
#define ZEL_TEST_MAIN(TestClass)                                                                   \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        QApplication app(argc, argv);                                                              \
        TestClass t;                                                                               \
        return QTest::qExec(&t, argc, argv);                                                       \
    }

// The same, with the core's questions answered through the program's own message dialog.
#define ZEL_TEST_MAIN_UI(TestClass)                                                                \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        QApplication app(argc, argv);                                                              \
        installUiPrompter();                                                                       \
        TestClass t;                                                                               \
        return QTest::qExec(&t, argc, argv);                                                       \
    }
