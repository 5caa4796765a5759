/*
 * Lets test classes enter themselves in one list of factories during static initialization; the
 * list sits behind a function so that it exists before the first entry.
 */
#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <vector>

using TestFactory = std::function<std::unique_ptr<QObject>()>;
std::vector<TestFactory>& reportsTestFactories();

template <typename T> struct RegisterReportsTest
{
    RegisterReportsTest()
    {
        reportsTestFactories().push_back([] { return std::make_unique<T>(); });
    }
};
#define ZEL_REGISTER_TEST(T) static RegisterReportsTest<T> s_register##T
