#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace os::test {

struct CmdResult {
    int status = -1;
    std::string output;  // stdout and stderr together when the command says 2>&1
};

// A text as one shell word.
inline std::string quote(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Reads a started command to its end and gives its exit status and output.
inline CmdResult finish(FILE* p)
{
    CmdResult r;
    if (!p)
        return r;
    std::array<char, 4096> buf{};
    while (std::fgets(buf.data(), buf.size(), p))
        r.output += buf.data();
    const int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

inline CmdResult run(const std::string& command)
{
    return finish(::popen(command.c_str(), "r"));
}

}  // namespace os::test
