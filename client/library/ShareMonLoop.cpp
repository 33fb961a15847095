// The share monitor's thread: waits for folder changes and turns each into a
// request for the core, keeping the watches in step with the folders.
#include "client/core/ReportThread.h"
#include "client/library/FolderEvents.h"
#include "client/library/ShareMonState.h"
#include "include/fs/PathUtil.h"
#include "include/log/Logger.h"
#include "include/text/Utf8.h"
#include "platform/time/Clock.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>

namespace {

// Room for many events of names up to NAME_MAX.
constexpr size_t kReadBytes = 64 * 1024;

} // namespace

void ShareMon::State::Run() {
    // One buffer is reused for every read.
    std::vector<char> buffer(kReadBytes);
    while (!stopping.load()) {
        int timeout = -1;
        {
            MutexLock lock(mutex);
            // The timeout is the wait until the nearest fallback scan or watch retry. It is read
            // under the lock because SetShares changes the shares; -1 blocks until an event.
            timeout = PollTimeoutMs(platform::MonotonicMs());
        }
        // A negative descriptor is passed over.
        pollfd fds[3] = {{inotify->Get(), POLLIN, 0},
                         {wake.Get(), POLLIN, 0},
                         {mounts ? mounts->Get() : -1, platform::MountTable::kChangeEvents, 0}};
        if (poll(fds, 3, timeout) < 0) {
            // An interrupted poll starts the pass again, recomputing the timeout.
            if (errno == EINTR)
                continue;
            // errno is copied before the log call, so the value logged is poll's.
            const int error = errno;
            MVLOG(LOG_ERR, "GQCS failed, err %i", error);
            if (!stopping.load())
                SendReportInBackground(L"GQCS failed", REPORT_INFO);
            return;
        }
        // A Stop woke the poll, so nothing more is handled.
        if (stopping.load())
            return;
        // Draining the eventfd clears its count, so the next poll does not return at once for the
        // same signal.
        if (fds[1].revents & POLLIN)
            wake.Drain();
        // ReadChanges takes the lock only after its read, so the core is not held up by the read.
        if (fds[0].revents & POLLIN)
            ReadChanges(buffer);
        MutexLock lock(mutex);
        const uint64_t nowMs = platform::MonotonicMs();
        // Mount changes are handled first because they set retry times to now. RetryDueWatches
        // below then walks those folders in this same pass.
        if (fds[2].revents & (platform::MountTable::kChangeEvents | POLLERR))
            NoteMountsChanged(nowMs);
        QueueDueFallbackScans(nowMs);
        RetryDueWatches(nowMs);
    }
}

void ShareMon::State::ReadChanges(std::vector<char>& buffer) {
    const long got = inotify->Read(buffer.data(), buffer.size());
    // -EAGAIN means nothing was queued, as after a wake-up with no change.
    if (got == -EAGAIN)
        return;
    if (got < 0) {
        MVLOG(LOG_ERR, "Reading the folder changes failed, err %i", static_cast<int>(-got));
        return;
    }
    MutexLock lock(mutex);
    // Zero bytes carry no event that tells which share changed, so every share is rescanned.
    if (got == 0) {
        MVLOG(LOG_ERR, "A folder change notification without changes; asking for a full scan");
        QueueFullScans();
        return;
    }
    HandleChanges(buffer.data(), static_cast<size_t>(got));
}

void ShareMon::State::HandleChanges(const char* data, size_t length) {
    // Shares where a folder moved: walked afresh once the whole read is
    // handled.
    std::vector<WatchedShare*> moved;
    platform::InotifyEvents events(data, length);
    platform::InotifyEvent event;
    std::wstring name;
    while (events.Next(event)) {
        // The kernel dropped events, so every share is rescanned; the rest of this read is still
        // handled.
        if (event.mask & IN_Q_OVERFLOW) {
            MVLOG(LOG_ERR, "Folder changes were lost; asking for a full scan of every share");
            QueueFullScans();
            continue;
        }
        const WatchedFolder* folder = watches.Find(event.wd);
        // A descriptor not in the table is skipped, and it is logged only when the event is not
        // IN_IGNORED.
        if (!folder) {
            if (!(event.mask & IN_IGNORED))
                MVLOG(LOG_INFO, "Unexpected hit for %i", event.wd);
            continue;
        }
        if (event.mask & IN_IGNORED) {
            // The kernel has removed this watch, so its entry is forgotten.
            watches.Forget(event.wd);
            continue;
        }
        // Copied: new watches may be entered below.
        const std::vector<WatchedShare*> owners = folder->shares;
        const std::wstring folderPath = folder->path;
        const std::string folderUtf8 = folder->utf8Path;
        if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
            // A folder below a share is reported by its parent as well.
            for (WatchedShare* share : owners) {
                // The full scan is queued before the watches go. LoseShareFolder then sets the
                // retry that watches the folder again once it is back.
                if (share->utf8Path != folderUtf8)
                    continue;
                MVLOG(LOG_INFO, "The shared folder %ls was moved or deleted", share->path.c_str());
                pending.Add(FULL_SCAN, share->path);
                LoseShareFolder(*share);
            }
            continue;
        }
        if (!Utf8ToWideStrict(event.name, name)) {
            MVLOG(LOG_ERR, "Skipping a change to a name that is not valid UTF-8 in %ls", folderPath.c_str());
            continue;
        }
        const std::wstring path = PathJoin(folderPath, name);
        // A new folder is watched for every share that owns its parent. NoteWalk sets a retry for
        // any part of it that could not be watched.
        if ((event.mask & IN_ISDIR) && (event.mask & IN_CREATE)) {
            for (WatchedShare* share : owners)
                NoteWalk(*share, watches.WatchNewFolder(*share, folderUtf8 + "/" + event.name));
        } else if ((event.mask & IN_ISDIR) && (event.mask & (IN_MOVED_FROM | IN_MOVED_TO))) {
            for (WatchedShare* share : owners) {
                // Each share is listed once, so many folder moves in one read rewalk it only once,
                // after the loop.
                if (std::find(moved.begin(), moved.end(), share) == moved.end())
                    moved.push_back(share);
            }
        }
        // Folder events also pass through MapFolderEvent, which decides whether the path is
        // ignored, needs no scan or gives a request. The change is logged only when Add returns
        // true.
        const FolderEventRequest request = MapFolderEvent(event.mask, name);
        if (request.ignored)
            MVLOG(LOG_VERB, "Ignoring change to file %ls", path.c_str());
        else if (request.type != kNoScanRequest && pending.Add(request.type, path))
            MVLOG(LOG_INFO, "%s %ls", FolderEventName(event.mask), path.c_str());
    }
    for (WatchedShare* share : moved)
        NoteWalk(*share, watches.Rewalk(*share));
}
