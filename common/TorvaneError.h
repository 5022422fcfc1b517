#pragma once
// The base of the errors that end an operation of the system with one line for the user (what()):
// the I/O errors of the logbook and of list reading (common/IOError.h), the encoder's
// (encoder/EncodeError.h) and the export's (export/ExportError.h). A program that only reports
// the line catches this one type; std::runtime_error and std::exception still catch them all.
// Plain value type. (A decoder's error is no exception but a value: decoders/DecodeError.h.)

#include <stdexcept>
#include <string>

namespace torvane {

class TTorvaneError : public std::runtime_error {
  public:
    explicit TTorvaneError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace torvane
