#include "client/library/MusicFile.h"

#include "client/library/SongInfo.h"
#include "include/crash/Assert.h"
#include "include/log/Logger.h"
#include "platform/fs/FileOps.h"
#include "platform/fs/UniqueFd.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

namespace {

MusicFile::MetadataReader& ReaderOverride() {
    static MusicFile::MetadataReader reader;
    return reader;
}

// Reads the record of the file it names: true for a song. Otherwise
// `readError` is 0 when the file was read and is no song, else the errno
// value of what kept it from being read.
bool ReadRecord(FileMetaData& metadata, int& readError) {
    readError = 0;
    // Opened here, so that a file that cannot be opened (no permission, no
    // descriptor left) is told from one that is no song; not blocking, so
    // that a FIFO put in the file's place does not hold the open.
    const platform::UniqueFd fd(platform::OpenCloexec(metadata.utf8Path, O_RDONLY | O_NONBLOCK));
    if (!fd.IsValid()) {
        readError = errno;
        MVLOG(LOG_ERR, "Could not open %ls to read it: %s", metadata.GetFullPath().c_str(),
              std::strerror(readError));
        return false;
    }
    const MusicFile::MetadataReader& reader = ReaderOverride();
    if (reader ? reader(metadata, readError) : metadata.ReadQuickInfo(fd.Get()))
        return true;
    if (!reader)
        readError = metadata.GetReadError();
    // A read of the analysis that failed (an I/O error half way) is no answer.
    if (readError != 0) {
        MVLOG(LOG_ERR, "Could not read %ls: %s", metadata.GetFullPath().c_str(), std::strerror(readError));
        return false;
    }
    // The analysis reads through descriptors of its own: without one to
    // spare, it read nothing.
    const platform::UniqueFd spare(fcntl(fd.Get(), F_DUPFD_CLOEXEC, 0));
    if (!spare.IsValid()) {
        readError = errno;
        MVLOG(LOG_ERR, "No descriptor to read %ls with: %s", metadata.GetFullPath().c_str(),
              std::strerror(readError));
    }
    return false;
}

} // namespace

void MusicFile::SetMetadataReader(MetadataReader reader) {
    ReaderOverride() = std::move(reader);
}

MusicFile::MusicFile(const PathKey& key, int64_t offset, uint32_t size, uint32_t lastModDate, uint32_t cfID,
                     int32_t playCount)
    : SharedFile(key, size, lastModDate, cfID), m_offset(offset), m_playCount(playCount) {}

bool MusicFile::HasGoodTags() const {
    MV_ASSERT(HasMetadata());
    return !m_pMetadata->tagTitle.empty() && !m_pMetadata->tagArtist.empty();
}

bool MusicFile::Load(const std::wstring& dirName, const std::wstring& fileName) {
    MV_ASSERT(!m_pMetadata && m_mdRefCount == 0);
    Hold(std::make_unique<FileMetaData>(dirName, fileName));
    if (!ReadRecord(*m_pMetadata, m_readError))
        return false;
    TakeRecordStat();
    return true;
}

void MusicFile::Hold(std::unique_ptr<FileMetaData> metadata) {
    MV_ASSERT(!m_pMetadata && m_mdRefCount == 0);
    m_pMetadata = std::move(metadata);
    m_mdRefCount = 1;
}

void MusicFile::ReleaseMetadata() {
    if (m_mdRefCount <= 0)
        return;
    if (--m_mdRefCount == 0)
        m_pMetadata.reset();
}

FileMetaData* MusicFile::GetMetadata() const {
    MV_ASSERT(HasMetadata());
    return m_pMetadata.get();
}

void MusicFile::SetMetadata(std::unique_ptr<FileMetaData> metadata) {
    MV_ASSERT(metadata && metadata.get() != m_pMetadata.get());
    if (m_pMetadata) {
        MV_ASSERT(m_mdRefCount > 0);
        m_pMetadata = std::move(metadata);
    } else {
        Hold(std::move(metadata));
    }
    TakeRecordStat();
}

void MusicFile::TakeRecordStat() {
    m_size = m_pMetadata->size;
    m_lastModDate = m_pMetadata->lastModDate;
}

void MusicFile::SetSongInfo(const SongInfo& info) {
    MV_ASSERT(HasMetadata());
    SetSongId(info.songID);
    FileMetaData& md = *m_pMetadata;
    md.albumID = info.albumID;
    md.printID = info.printID;
    md.timeProcessed = info.timeProcessed;
    md.confidence = info.confidence;
    md.artistID = info.artistID;
    md.albumArtistID = info.albumArtistID;
    md.song = info.song;
    md.artist = info.artist;
    md.albumArtist = info.albumArtist;
    md.album = info.album;
    md.csid = info.csid;
    md.caid = info.caid;
    md.calid = info.calid;
    md.ctn = info.ctn;
}
