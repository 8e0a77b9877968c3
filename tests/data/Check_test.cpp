/*
 * Checks what QB_CHECK does when its condition fails: with QB_CHECKS_FATAL set to 1 it aborts, and
 * with the variable unset it reports to the bug handler and to stderr and then runs the fallback
 * given to it. checkedHalf is the code under check, and FatalChecks sets the variable for one
 * scope. The bug handler is shared by the whole process, so each test that sets one puts the
 * former back.
 */
#include "data/Check.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qb {
namespace {

int checkedHalf(int even, int& failedAt)
{
    // Noted before the check, so the caller learns the line even when the check fails. The
    // QB_CHECK has to stay directly below.
    failedAt = __LINE__ + 1;
    QB_CHECK(even % 2 == 0, return -1);
    return even / 2;
}

// Runs the body with QB_CHECKS_FATAL as given (unset for nullopt), then puts it back.
class FatalChecks {
public:
    explicit FatalChecks(std::optional<std::string> value)
    {
        // The value is copied, because the pointer from getenv may no longer hold once the
        // variable is changed.
        if (const char* was = std::getenv("QB_CHECKS_FATAL"))
            was_ = was;
        if (value)
            setenv("QB_CHECKS_FATAL", value->c_str(), 1);
        else
            unsetenv("QB_CHECKS_FATAL");
    }
    ~FatalChecks()
    {
        if (was_)
            setenv("QB_CHECKS_FATAL", was_->c_str(), 1);
        else
            unsetenv("QB_CHECKS_FATAL");
    }
    // A copy would put the variable back a second time, at the wrong moment.
    FatalChecks(const FatalChecks&) = delete;
    FatalChecks& operator=(const FatalChecks&) = delete;

private:
    // Empty if the variable was not set, which is different from set to an empty text.
    std::optional<std::string> was_;
};

// Passes only where the variable comes from outside, as the test command sets it.
TEST(Check, TheTestCommandMakesAFailedCheckFatal)
{
    const char* fatal = std::getenv("QB_CHECKS_FATAL");
    ASSERT_NE(fatal, nullptr);
    EXPECT_STREQ(fatal, "1");
}

TEST(Check, AFailedCheckUnderTestsAbortsNamingTheConditionFileAndLine)
{
    // In this style the child process runs the test again from the start, which is safer when
    // threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    int failedAt = 0;
    // The failing call runs in the child, so the line it notes never gets back here.
    checkedHalf(4, failedAt); // only to learn the line
    const std::string expected
        = "check failed: even % 2 == 0 at .*Check_test\\.cpp:" + std::to_string(failedAt);
    EXPECT_DEATH(
        {
            FatalChecks fatal("1");
            int line = 0;
            checkedHalf(3, line);
        },
        expected);
}

TEST(Check, AFailedCheckInTheProductIsReportedAndTheCodeGoesOnSafely)
{
    FatalChecks product(std::nullopt);
    std::vector<BugReport> reports;
    // The handler refers to the local vector, so it has to be replaced before the vector goes.
    const BugHandler before = setBugHandler([&](const BugReport& report) { reports.push_back(report); });
    int failedAt = 0;
    testing::internal::CaptureStderr();
    EXPECT_EQ(checkedHalf(3, failedAt), -1);
    const std::string said = testing::internal::GetCapturedStderr();
    setBugHandler(before);

    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].what, "check failed: even % 2 == 0");
    EXPECT_NE(std::string(reports[0].file).find("Check_test.cpp"), std::string::npos);
    EXPECT_EQ(reports[0].line, failedAt);
    EXPECT_NE(said.find("check failed: even % 2 == 0 at "), std::string::npos) << said;
    EXPECT_NE(said.find("Check_test.cpp:" + std::to_string(failedAt)), std::string::npos) << said;
}

// Needs no FatalChecks: a condition that holds neither aborts nor reports, whatever the variable
// says.
TEST(Check, AHeldCheckReportsNothing)
{
    std::vector<BugReport> reports;
    const BugHandler before = setBugHandler([&](const BugReport& report) { reports.push_back(report); });
    int failedAt = 0;
    EXPECT_EQ(checkedHalf(8, failedAt), 4);
    setBugHandler(before);
    EXPECT_TRUE(reports.empty());
}

TEST(Check, AnUnexpectedExceptionIsReportedWithItsTextAndWhereItWasCaught)
{
    FatalChecks product(std::nullopt);
    std::vector<BugReport> reports;
    const BugHandler before = setBugHandler([&](const BugReport& report) { reports.push_back(report); });
    testing::internal::CaptureStderr();
    // Both reports are given this one number, so the first must carry it back unchanged.
    const int line = __LINE__ + 1;
    reportUnexpectedException(std::out_of_range("vector::_M_range_check"), __FILE__, line);
    reportUnknownException(__FILE__, line);
    testing::internal::GetCapturedStderr();
    setBugHandler(before);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].what, "unexpected exception: vector::_M_range_check");
    EXPECT_EQ(reports[0].line, line);
    EXPECT_EQ(reports[1].what, "unexpected exception of an unknown type");
}

} // namespace
} // namespace qb
