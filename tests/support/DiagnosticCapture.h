#pragma once
#include <sstream>
#include <string>

#include "common/DiagnosticOutput.h"

namespace torvane::test {

// Binds the diagnostic output to a string for its lifetime.
class TDiagnosticCapture {
  public:
    TDiagnosticCapture() { SetDiagnosticSink(&Text_); }
    ~TDiagnosticCapture() { SetDiagnosticSink(nullptr); }
    std::string Text() const { return Text_.str(); }

  private:
    std::ostringstream Text_;
};

}  // namespace torvane::test
