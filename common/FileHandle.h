#pragma once
// An open C file owned by a std::unique_ptr: closed when the pointer lets go of it.

#include <cstdio>
#include <memory>

namespace torvane {

struct TFileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

using TFileHandle = std::unique_ptr<std::FILE, TFileCloser>;

}  // namespace torvane
