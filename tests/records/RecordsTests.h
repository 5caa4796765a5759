/*
 * Static RegisterRecordsTest objects add factories to one shared list while the program starts,
 * and main() then builds and runs each test class from it.
 */
#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <vector>

using TestFactory = std::function<std::unique_ptr<QObject>()>;
/* The list is a static inside the function, so it is built on first use, whichever registration
   comes first. */
std::vector<TestFactory>& recordsTestFactories();

template <typename T> struct RegisterRecordsTest
{
    RegisterRecordsTest()
    {
        recordsTestFactories().push_back([] { return std::make_unique<T>(); });
    }
};
#define ZEL_REGISTER_TEST(T) static RegisterRecordsTest<T> s_register##T
