/*
 * Gives TOutputErrc an error category, so each TOutputErrc value converts to a std::error_code
 * whose message is the matching text below.
 */
#include "output/OutputError.h"

#include <string>

namespace torvane {
namespace {

class TOutputCategory final : public std::error_category {
  public:
    const char* name() const noexcept override { return "panel output"; }
    std::string message(int code) const override {
        switch (static_cast<TOutputErrc>(code)) {
            case TOutputErrc::BadUrl:
                return "bad output URL";
            case TOutputErrc::BadSettings:
                return "bad output settings";
            case TOutputErrc::NotRegularFile:
                return "not a regular file";
            case TOutputErrc::NoInterface:
                return "no such network interface";
            case TOutputErrc::WrongFamily:
                return "address family not spoken";
            case TOutputErrc::HostNotFound:
                return "host not found";
            case TOutputErrc::BadCid:
                return "not a UUID";
        }
        // Reached only for an int that matches no enumerator, such as 0 or a value past BadCid.
        return "unknown panel output error";
    }
};

}  // namespace

const std::error_category& OutputCategory() {
    // There is one function-local static instance; error codes compare categories by address, so
    // every call must return this same object.
    static const TOutputCategory category;
    return category;
}

std::error_code make_error_code(TOutputErrc code) {
    return {static_cast<int>(code), OutputCategory()};
}

}  // namespace torvane
