#include "client/core/ReportThread.h"

#include "include/crash/CrashReport.h"
#include "include/text/Utf8.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/StdinGate.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Sets its flag as it goes.
struct SetOnExit {
    std::atomic<bool>& flag;
    ~SetOnExit() { flag.store(true); }
};

} // namespace

TEST(ReportThreadTest, ACapturedLogTakesTheLastLinesOfAReportSentInTheBackgroundBeforeItGoes) {
    testsupport::TempDir dir;
    testsupport::CapturedLog outer;
    testsupport::ScopedEnv helperOut("MELVANE_FAKE_HELPER_OUT", dir.File("helper.txt"));
    testsupport::ScopedEnv helperHeld("MELVANE_FAKE_HELPER_WAIT_STDIN", "1");
    SetHelperPath(Utf8ToWide(MELVANE_FAKE_HELPER));
    EnableCrashReports(true);
    testsupport::StdinGate gate;
    ASSERT_TRUE(gate.Ok());
    // The uploader, and with it the report's thread, is held until the test
    // leaves the captured log's scope.
    std::atomic<bool> leaving{false};
    std::jthread opener([&] {
        while (!leaving.load())
            std::this_thread::yield();
        gate.Release();
    });
    {
        testsupport::CapturedLog inner;
        const SetOnExit leave{leaving};
        SendReportInBackground(L"held", REPORT_INFO);
        // Logged just before the uploader starts.
        ASSERT_TRUE(testsupport::WaitUntil([&] { return inner.Contains("Report: held"); }));
    }
    EXPECT_TRUE(WaitForBackgroundReports(30000));
    EXPECT_FALSE(outer.Contains("sending report to cloud")) << outer.Text();
}
