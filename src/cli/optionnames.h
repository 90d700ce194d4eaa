#pragma once

#include <initializer_list>
#include <optional>
#include <string>

namespace os::cli {

// The refusal of the first option not among `names` (and not among `common`),
// for the caller to throw as its own usage error; nullopt when all are known.
template <class Options>
std::optional<std::string> unknownOptionMessage(const Options& options, std::initializer_list<const char*> names,
                                                std::initializer_list<const char*> common = {})
{
    for (const auto& entry : options) {
        const std::string& k = entry.first;
        bool ok = false;
        for (const char* n : names)
            ok = ok || k == n;
        for (const char* n : common)
            ok = ok || k == n;
        if (!ok)
            return "Nepoznata opcija --" + k + ".";
    }
    return std::nullopt;
}

}  // namespace os::cli
