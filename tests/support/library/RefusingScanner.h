// A scanner whose file-system calls fail where a test says: the opening of a
// folder or the stat of a file, by path, with a chosen errno value (no
// descriptor left, no permission, a dead mount), or the reading of a folder
// that opened, which permissions cannot stand in for when the tests run as
// root.
#pragma once

#include "client/library/FileScanner.h"
#include "client/library/SharedDir.h"
#include "platform/fs/DirReader.h"

#include <fcntl.h>

#include <map>
#include <set>
#include <string>

namespace testsupport {

class RefusingScanner final : public FileScanner {
  public:
    using FileScanner::FileScanner;

    // Folders by their path with its trailing '/', files by their full path.
    std::map<std::string, int> folderErrors;
    std::map<std::string, int> statErrors;
    // Folders that open but fail their first read (EBADF: the reader gets a
    // descriptor that only names the folder).
    std::set<std::string> failingReads;

  protected:
    int OpenFolder(platform::DirReader& reader, const std::string& path) override {
        if (auto refused = folderErrors.find(path); refused != folderErrors.end())
            return refused->second;
        if (failingReads.count(path) != 0)
            return reader.Open(open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        return FileScanner::OpenFolder(reader, path);
    }
    int StatFile(const SharedDir& dir, const std::string& utf8Name, struct stat& record) override {
        auto refused = statErrors.find(dir.m_utf8Path + utf8Name);
        return refused != statErrors.end() ? refused->second : FileScanner::StatFile(dir, utf8Name, record);
    }
};

} // namespace testsupport
