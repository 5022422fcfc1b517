#pragma once
// A write error on demand, as a full disk gives one: for its lifetime every write to a regular
// file at or beyond `bytes` fails with EFBIG (the process's RLIMIT_FSIZE, with SIGXFSZ ignored so
// that the failing write returns instead of ending the process). Restores both afterwards. It
// applies to the whole process: write the test's files before it starts.

#include <sys/resource.h>

#include <csignal>
#include <stdexcept>

namespace torvane::test {

class TFileSizeLimit {
  public:
    explicit TFileSizeLimit(rlim_t bytes = 0) {
        if (::getrlimit(RLIMIT_FSIZE, &Previous_) != 0) throw std::runtime_error("getrlimit");
        PreviousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = Previous_;
        limit.rlim_cur = bytes;
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("setrlimit");
    }
    ~TFileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &Previous_);
        std::signal(SIGXFSZ, PreviousHandler_);
    }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

  private:
    rlimit Previous_{};
    void (*PreviousHandler_)(int) = nullptr;
};

}  // namespace torvane::test
