// The house's failure value and result: the line a person reads, the system's codes, and that
// taking the side a result does not hold is refused rather than read as a default.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <variant>

#include "common/Failure.h"
#include "common/Result.h"

namespace torvane {
namespace {

TEST(Failure, LineNamesWhereThenWhy) {
    struct TCase {
        TFailure Failure;
        const char* Line;
    };
    const TCase cases[] = {
        {{{}, "", "Art-Net speaks IPv4 only"}, "Art-Net speaks IPv4 only"},
        {{{}, "10.0.0.9", "Network is unreachable"}, "10.0.0.9: Network is unreachable"},
        {{{}, "/etc/x.conf:3", "expected KEY = VALUE"}, "/etc/x.conf:3: expected KEY = VALUE"},
        {{{}, "udp://h/1", "an output is sacn://...", true},
         "'udp://h/1': an output is sacn://..."},
    };
    for (const TCase& c : cases) EXPECT_EQ(c.Failure.Line(), c.Line);
}

TEST(Failure, SystemFailureCarriesTheErrnoAndItsText) {
    const TFailure failure = TFailure::System(ENOENT, "/nowhere/output.conf");
    EXPECT_EQ(failure.Code, std::errc::no_such_file_or_directory);
    EXPECT_EQ(failure.Line(), std::string("/nowhere/output.conf: ") + std::strerror(ENOENT));
}

TEST(Result, HoldsOneSideAndRefusesTheOther) {
    TResult<int> value = 7;
    ASSERT_TRUE(value);
    EXPECT_EQ(*value, 7);
    EXPECT_THROW((void)value.Failure(), std::bad_variant_access);

    const TResult<int> failed = TFailure{std::make_error_code(std::errc::timed_out), "h", "late"};
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.Failure().Line(), "h: late");
    EXPECT_THROW((void)*failed, std::bad_variant_access);  // never a silent 0

    // Move-only values move out.
    TResult<std::unique_ptr<int>> owned = std::make_unique<int>(3);
    const std::unique_ptr<int> taken = *std::move(owned);
    ASSERT_TRUE(taken);
    EXPECT_EQ(*taken, 3);

    const TResult<void> done;
    EXPECT_TRUE(done);
    EXPECT_THROW((void)done.Failure(), std::bad_variant_access);
    const TResult<void> refused = TFailure::System(EACCES, "f");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.Failure().Code, std::errc::permission_denied);
}

}  // namespace
}  // namespace torvane
