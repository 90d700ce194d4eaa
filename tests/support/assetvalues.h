#pragma once

#include <chrono>

#include "base/money.h"
#include "fb/value.h"

namespace os::test {

// Short spellings for the tables of cases.
inline fb::Date dt(int y, unsigned m, unsigned d)
{
    return std::chrono::year{y} / std::chrono::month{m} / std::chrono::day{d};
}

inline base::Money m(const char* text)
{
    return *base::Money::parse(text);
}

}  // namespace os::test
