/*
 * Lets a test class add a factory for itself to one shared list during static initialisation,
 * before main() runs them all.
 */
#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <vector>

using TestFactory = std::function<std::unique_ptr<QObject>()>;
std::vector<TestFactory>& coreTestFactories();

template <typename T> struct RegisterCoreTest
{
    RegisterCoreTest()
    {
        coreTestFactories().push_back([] { return std::make_unique<T>(); });
    }
};
#define ZEL_REGISTER_TEST(T) static RegisterCoreTest<T> s_register##T
