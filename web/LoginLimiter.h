#pragma once
// Counts failed logins by address: after ten within a minute, an address is refused (429) until
// the oldest of them is a minute old. Bad bearer tokens count as failed logins too, so the token
// cannot be guessed around the limit.
// Threads: the server's thread only. Time comes from the caller (seconds, monotonic).

#include <deque>
#include <map>
#include <string>

namespace torvane {

class TLoginLimiter {
  public:
    static constexpr int MaxFailures = 10;
    static constexpr double WindowSeconds = 60;

    bool Refused(const std::string& address, double now);
    void Failed(const std::string& address, double now);

  private:
    void Forget(std::deque<double>& times, double now) const;
    std::map<std::string, std::deque<double>> Failures_;
};

}  // namespace torvane
