#pragma once
// The panel output's own failure codes (TFailure::Code, common/Failure.h), beside the errno
// values its sockets and files give. Constant data, any thread.

#include <system_error>

namespace torvane {

enum class TOutputErrc {
    BadUrl = 1,      // an output URL that does not parse
    BadSettings,     // a line of the settings file that does not read
    NotRegularFile,  // a settings file that is a folder, FIFO or device
    NoInterface,     // the network interface a multicast target names is not there
    WrongFamily,     // an address of a family the protocol does not speak
    HostNotFound,    // the target's host name did not resolve
    BadCid,          // a source identifier that is no UUID
};

const std::error_category& OutputCategory();
std::error_code make_error_code(TOutputErrc code);

}  // namespace torvane

template <>
struct std::is_error_code_enum<torvane::TOutputErrc> : std::true_type {};
