#pragma once
// The input/output error of the logbook and of list reading: a failed write to the log file or a
// failed read inside a list file. It ends the operation in progress; the window thread's general
// error handling reports it.

#include <cstring>
#include <string>

#include "common/TorvaneError.h"

namespace torvane {

class TIOError : public TTorvaneError {
  public:
    // action: "writing" or "reading"; errorNumber: the errno value of the failure.
    TIOError(const std::string& action, const std::string& fileName, int errorNumber)
        : TTorvaneError("I/O error " + action + " " + fileName + ": " + std::strerror(errorNumber)),
          FileName_(fileName),
          ErrorNumber_(errorNumber) {}

    const std::string& FileName() const { return FileName_; }
    int ErrorNumber() const { return ErrorNumber_; }

  private:
    std::string FileName_;
    int ErrorNumber_;
};

}  // namespace torvane
