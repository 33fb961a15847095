// The share monitor's watches and pending requests, under its lock.
#include "client/library/ShareMonState.h"

#include "include/log/Logger.h"
#include "include/text/Utf8.h"
#include "platform/time/Clock.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <set>
#include <string>

ShareMon::State::State(WatchSeam add)
    : addWatch(std::move(add)), systemAdd([this](const char* path, uint32_t mask) {
          // Before Start makes inotify, adding a watch answers -EBADF.
          return inotify ? inotify->AddWatch(path, mask) : -EBADF;
      }),
      watches(
          [this](const char* path, uint32_t mask) {
              // Every add that FolderWatches makes goes through the seam when one was given; the
              // seam may answer by itself or call systemAdd.
              return addWatch ? addWatch(path, mask, systemAdd) : systemAdd(path, mask);
          },
          [this](int wd) {
              if (inotify)
                  inotify->RemoveWatch(wd);
          }) {}

void ShareMon::State::StartShare(WatchedShare& share) {
    // Before Start nothing is watched; Start calls this for each share once running is set.
    if (!running)
        return;
    const WalkOutcome outcome = watches.WatchShare(share);
    // A nonzero topError leaves folderDevice and folderInode as they were. NoteWalk still runs, so
    // whatever the walk left unwatched gets a retry time.
    if (outcome.topError != 0)
        MVLOG(LOG_ERR, "RDCW failed, err %i", outcome.topError);
    else
        RecordShareFolder(share);
    NoteWalk(share, outcome);
}

void ShareMon::State::StopShare(WatchedShare& share) {
    MVLOG(LOG_INFO, "Stopping %p", static_cast<void*>(&share));
    watches.DropShare(share);
}

void ShareMon::State::QueueFullScans() {
    for (const std::unique_ptr<WatchedShare>& share : shares)
        pending.Add(FULL_SCAN, share->path);
}

void ShareMon::State::NoteWalk(WatchedShare& share, const WalkOutcome& outcome) {
    // A try already set keeps its time.
    if (!share.unwatched.empty() && share.nextWatchRetryMs == 0) {
        share.watchRetryDelayMs = kWatchRetryMs;
        share.nextWatchRetryMs = platform::MonotonicMs() + kWatchRetryMs;
        MVLOG(LOG_ERR, "%d folders of %ls could not be watched; trying again in %llu s",
              static_cast<int>(share.unwatched.size()), share.path.c_str(),
              static_cast<unsigned long long>(kWatchRetryMs / 1000));
    }
    // A share is switched to fallback scans once; later walks that meet the limit again do not
    // move nextFallbackMs.
    if (!outcome.limitReached || share.limited)
        return;
    share.limited = true;
    share.nextFallbackMs = platform::MonotonicMs() + kFallbackScanMs;
    // limitLogged belongs to the State, so the message appears once across all shares.
    if (limitLogged)
        return;
    limitLogged = true;
    MVLOG(LOG_ERR,
          "The system's limit of folder watches is reached in %ls; shares not wholly watched get a full "
          "scan every 15 minutes",
          share.path.c_str());
}

void ShareMon::State::QueueDueFallbackScans(uint64_t nowMs) {
    for (const std::unique_ptr<WatchedShare>& share : shares) {
        if (!share->limited || nowMs < share->nextFallbackMs)
            continue;
        MVLOG(LOG_INFO, "Asking for a full scan of %ls, whose folders are not all watched",
              share->path.c_str());
        pending.Add(FULL_SCAN, share->path);
        // The next scan counts from now, not from the due time, so a late pass queues one scan
        // rather than several.
        share->nextFallbackMs = nowMs + kFallbackScanMs;
    }
}

void ShareMon::State::LoseShareFolder(WatchedShare& share) {
    ForgetShareFolder(share);
    // Clearing the try time makes NoteWalk set a fresh one 60 s on, even when a try was already
    // set.
    share.nextWatchRetryMs = 0;
    NoteWalk(share, WalkOutcome());
}

void ShareMon::State::ForgetShareFolder(WatchedShare& share) {
    // The watches of the tree that went tell nothing of a folder made in its
    // place; walking the share's folder again watches all of it.
    watches.DropShare(share);
    // With device and inode at zero, NoteMountsChanged skips its identity check until
    // RecordShareFolder stores the folder again.
    share.folderDevice = 0;
    share.folderInode = 0;
    share.unwatched.clear();
    // With the share's own path in unwatched, RetryDueWatches walks the whole share with
    // WatchShare.
    share.unwatched.insert(share.utf8Path);
}

void ShareMon::State::RetryDueWatches(uint64_t nowMs) {
    for (const std::unique_ptr<WatchedShare>& share : shares) {
        if (share->unwatched.empty() || nowMs < share->nextWatchRetryMs)
            continue;
        std::set<std::string> folders;
        // Swapping empties unwatched, so after each walk a folder found in it again is one that
        // failed once more.
        folders.swap(share->unwatched);
        for (const std::string& folder : folders) {
            const bool own = folder == share->utf8Path;
            const WalkOutcome outcome =
                own ? watches.WatchShare(*share) : watches.WatchNewFolder(*share, folder);
            NoteWalk(*share, outcome);
            // No full scan is asked for a folder whose walk failed, met the limit or left it
            // unwatched.
            if (outcome.topError != 0 || outcome.limitReached || share->unwatched.count(folder) != 0)
                continue;
            if (own)
                RecordShareFolder(*share);
            // What changed in it while it was not watched went unseen.
            const std::wstring path = own ? share->path : Utf8ToWide(folder);
            MVLOG(LOG_INFO, "The folder %ls is watched again; asking for a full scan", path.c_str());
            pending.Add(FULL_SCAN, path);
        }
        if (share->unwatched.empty()) {
            // Every folder is watched now, so the back-off is cleared and a later failure starts
            // again at 60 s.
            share->watchRetryDelayMs = 0;
            share->nextWatchRetryMs = 0;
            continue;
        }
        // A delay of 0 (after a mount change) becomes 60 s; any other delay doubles, up to one
        // hour. Starting from 60 s, the tries come after 120, 240, 480, 960 and 1920 s, then every
        // 3600 s.
        share->watchRetryDelayMs = share->watchRetryDelayMs == 0
                                       ? kWatchRetryMs
                                       : std::min(2 * share->watchRetryDelayMs, kLongestWatchRetryMs);
        share->nextWatchRetryMs = nowMs + share->watchRetryDelayMs;
        MVLOG(LOG_INFO, "%d folders of %ls are still not watched; trying again in %llu s",
              static_cast<int>(share->unwatched.size()), share->path.c_str(),
              static_cast<unsigned long long>(share->watchRetryDelayMs / 1000));
    }
}

void ShareMon::State::NoteMountsChanged(uint64_t nowMs) {
    for (const std::unique_ptr<WatchedShare>& share : shares) {
        if (!share->unwatched.empty()) {
            // A drive mounted may bring back what could not be watched.
            share->watchRetryDelayMs = 0;
            // Setting the delay to 0 makes a failure on this try start the back-off at 60 s.
            share->nextWatchRetryMs = nowMs;
            continue;
        }
        struct stat now {};
        // A share with no recorded folder, or whose path cannot be stat'ed, is left alone. The
        // same device and inode mean the folder is unchanged.
        if (share->folderInode == 0 || stat(share->utf8Path.c_str(), &now) != 0 ||
            (now.st_dev == share->folderDevice && now.st_ino == share->folderInode))
            continue;
        MVLOG(LOG_INFO, "The shared folder %ls is another folder now; watching it again",
              share->path.c_str());
        // Forgetting puts the share's path in unwatched. With a due time of now, RetryDueWatches,
        // which Run calls next, walks the share in this same pass.
        ForgetShareFolder(*share);
        share->watchRetryDelayMs = 0;
        share->nextWatchRetryMs = nowMs;
    }
}

void ShareMon::State::RecordShareFolder(WatchedShare& share) {
    struct stat now {};
    // When stat fails, the previous device and inode stay.
    if (stat(share.utf8Path.c_str(), &now) != 0)
        return;
    share.folderDevice = now.st_dev;
    share.folderInode = now.st_ino;
}

int ShareMon::State::PollTimeoutMs(uint64_t nowMs) const {
    int timeout = -1;
    const auto until = [&timeout, nowMs](uint64_t dueMs) {
        // A due time already past gives 0, so poll returns at once. Waits beyond INT_MAX are
        // clipped because poll takes an int.
        const uint64_t wait = dueMs > nowMs ? dueMs - nowMs : 0;
        const int waitMs = wait > INT_MAX ? INT_MAX : static_cast<int>(wait);
        if (timeout < 0 || waitMs < timeout)
            timeout = waitMs;
    };
    // Example: now is 1000, a fallback scan is due at 901000 and a retry at 61000, which gives
    // 60000 ms. With no limited share and nothing unwatched, the result stays -1.
    for (const std::unique_ptr<WatchedShare>& share : shares) {
        if (share->limited)
            until(share->nextFallbackMs);
        if (!share->unwatched.empty())
            until(share->nextWatchRetryMs);
    }
    return timeout;
}
