#include "client/library/ShareMon.h"

#include "include/text/Utf8.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/ManualClock.h"
#include "tests/support/RefusedCalls.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using testsupport::CapturedLog;
using testsupport::TempDir;
using testsupport::WaitUntil;

namespace {

const char* TypeName(int type) {
    switch (type) {
    case SINGLE_FILE:
        return "SINGLE_FILE";
    case FULL_SCAN:
        return "FULL_SCAN";
    case FILE_MODIFIED:
        return "FILE_MODIFIED";
    default:
        return "?";
    }
}

void Touch(const std::string& path) {
    const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path;
    close(fd);
}

void Append(const std::string& path) {
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(1, write(fd, "x", 1));
    close(fd);
}

// The result of RunWithOwnMounts where the system gives no mount namespace.
constexpr int kNoMounts = 200;

// Runs `work` in a child with a namespace of mounts of its own, where it may
// mount and unmount file systems (as root, or as the root of a user
// namespace of its own); `work`'s result, or kNoMounts.
int RunWithOwnMounts(const std::function<int()>& work) {
    return testsupport::RunRefusing({}, [&] {
        const std::string uid = std::to_string(getuid());
        const std::string gid = std::to_string(getgid());
        if (unshare(CLONE_NEWNS) != 0) {
            if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
                return kNoMounts;
            testsupport::WriteFileText("/proc/self/setgroups", "deny");
            testsupport::WriteFileText("/proc/self/uid_map", "0 " + uid + " 1");
            testsupport::WriteFileText("/proc/self/gid_map", "0 " + gid + " 1");
        }
        // Nothing mounted here reaches the rest of the system.
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return kNoMounts;
        return work();
    });
}

class ShareMonTest : public ::testing::Test {
  protected:
    void SetUp() override {
        monitor.Start();
        monitor.SetShares({share.WPath()});
    }

    std::string In(const std::string& relative) const { return share.File(relative); }

    // The requests made so far as "<type> <path below the share>". The
    // monitor handles changes in order, so once the request for a marker
    // file made last arrives, every change before it has been handled.
    // Requests for markers are left out (closing one asks for a scan too).
    std::vector<std::string> Requests() {
        const std::string marker = "marker" + std::to_string(++m_markers) + ".mp3";
        Touch(In(marker));
        std::vector<std::string> seen;
        bool markerSeen = false;
        const bool arrived = WaitUntil([&] {
            std::list<std::unique_ptr<ScanFileRequest>> taken;
            monitor.TakeChanges(taken);
            for (const auto& request : taken) {
                std::string path = WideToUtf8(request->GetPath());
                path = path.size() > share.Path().size() ? path.substr(share.Path().size() + 1) : ".";
                if (path == marker && request->GetType() == SINGLE_FILE)
                    markerSeen = true;
                else if (path.rfind("marker", 0) != 0)
                    seen.push_back(std::string(TypeName(request->GetType())) + " " + path);
            }
            return markerSeen;
        });
        EXPECT_TRUE(arrived) << "no request for " << marker;
        return seen;
    }

    TempDir share;
    TempDir outside;
    CapturedLog log;
    ShareMon monitor;

  private:
    int m_markers = 0;
};

} // namespace

TEST_F(ShareMonTest, ChangesInTheSharedTreeBecomeRequests) {
    using Strings = std::vector<std::string>;
    const struct {
        const char* what;
        std::function<void()> change;
        Strings requests;
    } steps[] = {
        // Created, then closed after writing.
        {"a new music file",
         [&] { Touch(In("song.mp3")); },
         {"SINGLE_FILE song.mp3", "SINGLE_FILE song.mp3"}},
        {"it grows", [&] { Append(In("song.mp3")); }, {"FILE_MODIFIED song.mp3", "SINGLE_FILE song.mp3"}},
        {"it goes", [&] { ASSERT_EQ(0, unlink(In("song.mp3").c_str())); }, {"FULL_SCAN song.mp3"}},
        {"a file that is not shared", [&] { Touch(In("notes.txt")); }, {}},
        {"a new folder", [&] { ASSERT_EQ(0, mkdir(In("Album").c_str(), 0755)); }, {"FULL_SCAN Album"}},
        {"a file in it",
         [&] { Touch(In("Album/song.mp3")); },
         {"SINGLE_FILE Album/song.mp3", "SINGLE_FILE Album/song.mp3"}},
        {"a player's library file renamed",
         [&] {
             Touch(In("iTunes Library.itl"));
             ASSERT_EQ(0, rename(In("iTunes Library.itl").c_str(), In("iTunes Library.itl.old").c_str()));
         },
         {}},
        {"the folder moved within the share",
         [&] { ASSERT_EQ(0, rename(In("Album").c_str(), In("Moved").c_str())); },
         {"FULL_SCAN Album", "FULL_SCAN Moved"}},
        {"a file in it, under its new path",
         [&] { Touch(In("Moved/two.mp3")); },
         {"SINGLE_FILE Moved/two.mp3", "SINGLE_FILE Moved/two.mp3"}},
        {"the folder moved out of the share",
         [&] { ASSERT_EQ(0, rename(In("Moved").c_str(), outside.File("Moved").c_str())); },
         {"FULL_SCAN Moved"}},
        {"a file in it, no longer shared", [&] { Touch(outside.File("Moved/three.mp3")); }, {}},
    };
    for (const auto& step : steps) {
        step.change();
        EXPECT_EQ(step.requests, Requests()) << step.what;
    }
    EXPECT_TRUE(log.Contains("Ignoring change to file"));
}

TEST_F(ShareMonTest, ANewShareSetKeepsTheWatchesOfTheSharesItKeeps) {
    monitor.SetShares({share.WPath()});
    EXPECT_EQ(1, log.Count("Created a new monitored share"));
    EXPECT_TRUE(log.Contains("Match found; current share"));
    Touch(In("song.mp3"));
    EXPECT_EQ(std::vector<std::string>({"SINGLE_FILE song.mp3", "SINGLE_FILE song.mp3"}), Requests());

    // The same folder twice is a log line and a full scan.
    monitor.SetShares({share.WPath(), share.WPath()});
    EXPECT_TRUE(log.Contains("more than once"));
    EXPECT_EQ(std::vector<std::string>({"FULL_SCAN ."}), Requests());

    // Another folder in its place: the first is no longer watched.
    monitor.SetShares({outside.WPath()});
    EXPECT_TRUE(log.Contains("Stop monitored share for"));
    Touch(In("gone.mp3"));
    Touch(outside.File("here.mp3"));
    // Created, then closed after writing; nothing of the old share.
    std::list<std::unique_ptr<ScanFileRequest>> taken;
    ASSERT_TRUE(WaitUntil([&] {
        monitor.TakeChanges(taken);
        return taken.size() >= 2;
    }));
    EXPECT_EQ(2u, taken.size());
    for (const auto& request : taken)
        EXPECT_EQ(outside.WFile("here.mp3"), request->GetPath());
}

TEST_F(ShareMonTest, StopEndsTheThread) {
    monitor.Stop();
    EXPECT_FALSE(log.Contains("did not end"));
    monitor.Stop();
}

TEST(ShareMonLimitTest, SharesBeyondTheWatchLimitGetAFullScanEveryQuarterHour) {
    testsupport::ManualClock clock;
    TempDir first, second;
    ASSERT_EQ(0, mkdir(first.File("sub").c_str(), 0755));
    ASSERT_EQ(0, mkdir(second.File("sub").c_str(), 0755));
    CapturedLog log;
    // Each share's own folder is watched; the system refuses the next.
    int nextWd = 0;
    ShareMon monitor([&](const char* path, uint32_t, const ShareMon::AddWatchFn&) {
        const std::string folder = path;
        return folder == first.Path() || folder == second.Path() ? ++nextWd : -ENOSPC;
    });
    monitor.Start();
    monitor.SetShares({first.WPath(), second.WPath()});
    EXPECT_EQ(1, log.Count("limit of folder watches is reached"));

    clock.Advance(ShareMon::kFallbackScanMs);
    // A new share set wakes the monitor to look at its timers.
    monitor.SetShares({first.WPath(), second.WPath()});
    std::list<std::unique_ptr<ScanFileRequest>> taken;
    ASSERT_TRUE(WaitUntil([&] {
        monitor.TakeChanges(taken);
        return taken.size() >= 2;
    }));
    ASSERT_EQ(2u, taken.size());
    for (const auto& request : taken)
        EXPECT_EQ(FULL_SCAN, request->GetType());
    EXPECT_EQ(first.WPath(), taken.front()->GetPath());
    EXPECT_EQ(second.WPath(), taken.back()->GetPath());
    EXPECT_EQ(1, log.Count("limit of folder watches is reached"));
}

TEST(ShareMonRetryTest, FoldersThatCouldNotBeWatchedAreWatchedOnceTheyCanBe) {
    enum Failure { kRefused, kMissingAtStart, kDeleted };
    const struct {
        const char* name;
        // Below a fresh folder that holds the share "share" and its folder
        // "share/sub".
        const char* folder;
        Failure failure;
        // Tries on the back-off that still fail.
        int failedTries;
    } cases[] = {
        {"a folder the system refused to watch at start", "share/sub", kRefused, 0},
        {"one refused at the first try as well", "share/sub", kRefused, 1},
        // 1, 2, 4 ... 32 minutes, then an hour, and an hour again.
        {"one refused for more than two hours", "share/sub", kRefused, 7},
        {"the share's folder missing at start", "share", kMissingAtStart, 0},
        {"the share's folder deleted, made again after a try", "share", kDeleted, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ManualClock clock;
        TempDir dir;
        CapturedLog log;
        const std::string folder = dir.File(c.folder);
        std::atomic<bool> refused{c.failure == kRefused};
        ShareMon monitor([&](const char* path, uint32_t mask, const ShareMon::AddWatchFn& system) {
            return refused.load() && folder == path ? -EACCES : system(path, mask);
        });
        const auto makeShare = [&] { std::filesystem::create_directories(dir.File("share/sub")); };
        if (c.failure != kMissingAtStart)
            makeShare();
        // The requests as "<type> <path below the fresh folder>", until there
        // are `count` of them.
        std::vector<std::string> seen;
        const auto awaitRequests = [&](size_t count) {
            EXPECT_TRUE(WaitUntil([&] {
                std::list<std::unique_ptr<ScanFileRequest>> taken;
                monitor.TakeChanges(taken);
                for (const auto& request : taken)
                    seen.push_back(std::string(TypeName(request->GetType())) + " " +
                                   WideToUtf8(request->GetPath()).substr(dir.Path().size() + 1));
                return seen.size() >= count;
            }));
        };
        // The monitor is woken by a share set to look at its timers.
        const auto wakeAfter = [&](uint64_t ms) {
            clock.Advance(static_cast<int64_t>(ms));
            monitor.SetShares({dir.WFile("share")});
        };
        monitor.Start();
        monitor.SetShares({dir.WFile("share")});
        if (c.failure == kDeleted) {
            std::filesystem::remove_all(dir.File("share"));
            // Its folder first, then itself.
            awaitRequests(2);
            EXPECT_EQ(std::vector<std::string>({"FULL_SCAN share/sub", "FULL_SCAN share"}), seen);
            seen.clear();
        }

        uint64_t waitMs = ShareMon::kWatchRetryMs;
        for (int i = 1; i <= c.failedTries; ++i) {
            wakeAfter(waitMs);
            waitMs = std::min(2 * waitMs, ShareMon::kLongestWatchRetryMs);
            EXPECT_TRUE(WaitUntil([&] { return log.Count("still not watched") == i; })) << i;
        }
        if (c.failedTries > 0) {
            const std::string last =
                "still not watched; trying again in " + std::to_string(waitMs / 1000) + " s";
            EXPECT_TRUE(log.Contains(last)) << last;
        }
        refused.store(false);
        makeShare();
        // Added while the folder is not watched: the full scan finds it.
        Touch(folder + "/early.mp3");
        wakeAfter(waitMs);
        // Watched now: created, then closed after writing.
        awaitRequests(1);
        Touch(folder + "/late.mp3");
        awaitRequests(3);
        const std::string late = "SINGLE_FILE " + std::string(c.folder) + "/late.mp3";
        EXPECT_EQ(std::vector<std::string>({"FULL_SCAN " + std::string(c.folder), late, late}), seen);
        EXPECT_TRUE(log.Contains("is watched again"));
    }
}

TEST(ShareMonRetryTest, AFileSystemMountedOnAShareFolderOrTakenOffItIsWatchedAtOnce) {
    TempDir dir;
    const std::string share = dir.File("share");
    ASSERT_EQ(0, mkdir(share.c_str(), 0755));
    // Each step that fails tells its number.
    const int result = RunWithOwnMounts([&] {
        ShareMon monitor;
        monitor.Start();
        monitor.SetShares({Utf8ToWide(share)});
        std::vector<std::string> seen;
        const auto requested = [&](const std::string& request) {
            return WaitUntil([&] {
                std::list<std::unique_ptr<ScanFileRequest>> taken;
                monitor.TakeChanges(taken);
                for (const auto& one : taken)
                    seen.push_back(std::string(TypeName(one->GetType())) + " " +
                                   WideToUtf8(one->GetPath()).substr(dir.Path().size() + 1));
                return std::find(seen.begin(), seen.end(), request) != seen.end();
            });
        };
        // A drive mounted on the folder: what it holds is scanned, and it is
        // watched.
        if (mount("none", share.c_str(), "tmpfs", 0, nullptr) != 0)
            return kNoMounts;
        if (!requested("FULL_SCAN share"))
            return 1;
        testsupport::WriteFileText(share + "/late.mp3", "x");
        if (!requested("SINGLE_FILE share/late.mp3"))
            return 2;
        // Taken off again: the folder beneath is scanned and watched.
        seen.clear();
        if (umount(share.c_str()) != 0)
            return 3;
        if (!requested("FULL_SCAN share"))
            return 4;
        testsupport::WriteFileText(share + "/after.mp3", "x");
        if (!requested("SINGLE_FILE share/after.mp3"))
            return 5;
        return 0;
    });
    if (result == kNoMounts)
        GTEST_SKIP() << "no namespace of mounts of its own here";
    EXPECT_EQ(0, result);
}
