#pragma once
// Runs a shell command, as the tools' tests run torvane-tool, and keeps what it printed.

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace torvane::test {

struct TToolRun {
    std::string Out;  // standard output
    std::string Err;  // standard error, where the caller collected it
    int Status = -1;  // exit status; -1 when the command did not start or did not exit normally
};

// Everything left to read from file.
inline std::string ReadRest(std::FILE* file) {
    std::string text;
    std::array<char, 4096> buffer;
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), file))
        text.append(buffer.data(), n);
    return text;
}

inline TToolRun RunCommand(const std::string& command) {
    TToolRun run;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return run;
    run.Out = ReadRest(pipe);
    const int status = ::pclose(pipe);
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace torvane::test
