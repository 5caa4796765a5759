#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <vector>

// Each test class of the station folder registers itself here with
// ZEL_REGISTER_TEST(ClassName); main.cpp runs them all in one executable.
using TestFactory = std::function<std::unique_ptr<QObject>()>;
std::vector<TestFactory>& stationTestFactories();

template <typename T> struct RegisterStationTest
{
    RegisterStationTest()
    {
        stationTestFactories().push_back([] { return std::make_unique<T>(); });
    }
};
#define ZEL_REGISTER_TEST(T) static RegisterStationTest<T> s_register##T
