// What the share monitor's thread and the core thread share. The thread holds
// its own reference, so a monitor stopped while its thread is late frees
// nothing that thread still uses.
#pragma once

#include "client/library/FolderWatches.h"
#include "client/library/PendingChanges.h"
#include "client/library/ShareMon.h"
#include "include/thread/Mutex.h"
#include "platform/fs/Inotify.h"
#include "platform/fs/MountTable.h"
#include "platform/ui/EventFd.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

struct ShareMon::State {
    explicit State(WatchSeam addWatch);

    // ---- on the monitor thread ----
    // The loop: waits for changes, the wake-up, a change of the mounted
    // file systems, the next fallback scan or the next try of unwatched
    // folders.
    void Run();
    // Reads and handles what the kernel has queued.
    void ReadChanges(std::vector<char>& buffer);
    // The changes of one read, under the lock.
    void HandleChanges(const char* data, size_t length);

    // ---- under the lock ----
    // Watches the share's folders (once the monitor runs).
    void StartShare(WatchedShare& share);
    void StopShare(WatchedShare& share);
    // A full scan of every share.
    void QueueFullScans();
    // After a walk of the share: folders it could not watch are tried again
    // on the back-off; a walk that met the watch limit makes the share fall
    // back to full scans at intervals (logged once in the monitor's life).
    void NoteWalk(WatchedShare& share, const WalkOutcome& outcome);
    // The share's own folder went (deleted, moved away, unmounted): its
    // watches are dropped, and the folder is watched again once it is back.
    void LoseShareFolder(WatchedShare& share);
    // Drops the watches of the share's folder and notes it as not watched.
    void ForgetShareFolder(WatchedShare& share);
    void QueueDueFallbackScans(uint64_t nowMs);
    // Walks again from the unwatched folders of the shares whose try is due;
    // each folder watched now asks for a full scan.
    void RetryDueWatches(uint64_t nowMs);
    // A file system was mounted or unmounted: folders not watched are tried
    // now, on a fresh back-off, and a share whose folder is another folder
    // now (a drive mounted on it) is watched afresh.
    void NoteMountsChanged(uint64_t nowMs);
    // Notes which folder the share's watched folder is.
    static void RecordShareFolder(WatchedShare& share);
    // Milliseconds until the next fallback scan or try; -1 when none is due.
    int PollTimeoutMs(uint64_t nowMs) const;

    Mutex mutex;
    WatchSeam addWatch;
    // inotify_add_watch on `inotify`.
    AddWatchFn systemAdd;
    // Made when the monitor starts; without the mount table (refused), a
    // drive that comes back is noticed on the back-off alone.
    std::unique_ptr<platform::Inotify> inotify;
    std::unique_ptr<platform::MountTable> mounts;
    platform::EventFd wake;
    std::atomic<bool> stopping{false};
    bool running = false;
    std::vector<std::unique_ptr<WatchedShare>> shares;
    FolderWatches watches;
    PendingChanges pending;
    bool limitLogged = false;
};
