// The folder watches behind the share monitor: one inotify watch on every
// folder of each shared tree, the shares each watch serves, and the walks
// that add them (noting in each share the folders they could not watch).
// Not thread-safe: the monitor holds its lock around it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

struct WatchedShare {
    explicit WatchedShare(const std::wstring& sharePath);

    // As the user shared it; requests name the share by it.
    std::wstring path;
    // Without a trailing '/', for the system.
    std::string utf8Path;
    // Kept by the mark and sweep of a new share set.
    bool mark = true;
    // The watch limit was reached in this share, so changes in some of its
    // folders go unseen: it gets a full scan at intervals instead.
    bool limited = false;
    uint64_t nextFallbackMs = 0;
    // Folders that could not be watched or listed for a reason other than
    // being gone (the share's own folder whatever the reason, for it has no
    // parent watched to see it come back): a walk is tried again from each
    // after a wait (0: none yet) that doubles while they fail.
    std::set<std::string> unwatched;
    uint64_t watchRetryDelayMs = 0;
    uint64_t nextWatchRetryMs = 0;
    // The share's folder as it was last watched (device and inode; 0 while
    // it is not): a file system mounted on it, or taken off it, makes it
    // another folder, which no watch of the old one tells of.
    dev_t folderDevice = 0;
    ino_t folderInode = 0;
};

struct WatchedFolder {
    // Without a trailing '/'.
    std::wstring path;
    std::string utf8Path;
    // The shares whose trees hold the folder (more than one when shares nest).
    std::vector<WatchedShare*> shares;
    // The last walk that found it.
    uint32_t walk = 0;
};

// What a walk met: the errno of the folder it started from (0 when watched),
// and whether the watch limit stopped it.
struct WalkOutcome {
    int topError = 0;
    bool limitReached = false;
};

class FolderWatches {
  public:
    // Adds a watch and gives its descriptor (the folder's existing one when it
    // is watched already), or -errno; removes one.
    using AddWatchFn = std::function<int(const char* path, uint32_t mask)>;
    using RemoveWatchFn = std::function<void(int wd)>;

    FolderWatches(AddWatchFn add, RemoveWatchFn remove);

    // Watches the share's folder and every folder below it. Each walk notes
    // in the share the folders it could not watch or list.
    WalkOutcome WatchShare(WatchedShare& share);
    // Watches a folder that appeared in the share, and every folder below it.
    WalkOutcome WatchNewFolder(WatchedShare& share, const std::string& folder);
    // Walks the share afresh after a folder moved: moved folders get their
    // new paths, and watches on folders no longer in the share are dropped.
    WalkOutcome Rewalk(WatchedShare& share);
    // Drops the share from every watch; watches no share needs are removed.
    void DropShare(const WatchedShare& share);

    const WatchedFolder* Find(int wd) const;
    // The system dropped the watch (its folder was deleted or moved away).
    void Forget(int wd) { m_folders.erase(wd); }
    size_t Count() const { return m_folders.size(); }

  private:
    // Walks are numbered from 1.
    static constexpr uint32_t kNoWalk = 0;

    WalkOutcome Walk(WatchedShare& share, const std::string& top, bool followTop, uint32_t walk);
    // Takes the share off every watch that walk `keptWalk` did not meet;
    // watches no share needs are removed.
    void Release(const WatchedShare& share, uint32_t keptWalk);
    void Enter(int wd, const std::string& folder, WatchedShare& share, uint32_t walk);
    // A folder of the share that could not be watched or listed, for `error`.
    static void Remember(WatchedShare& share, const std::string& folder, int error);

    AddWatchFn m_add;
    RemoveWatchFn m_remove;
    std::unordered_map<int, WatchedFolder> m_folders;
    uint32_t m_walks = 0;
};
