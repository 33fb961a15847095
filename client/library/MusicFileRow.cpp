// A music file's FileMetadata_v9 row: binding its named parameters, reading
// it back under its checksum, and the writes that use them.
#include "client/library/MetadataTables.h"
#include "client/library/MusicFile.h"
#include "client/library/SharedDir.h"
#include "include/crash/Assert.h"
#include "include/db/StatementHelpers.h"
#include "include/log/Logger.h"
#include "include/text/Utf8.h"

#include <cstring>
#include <iterator>
#include <type_traits>
#include <variant>

namespace {

// Columns that hold a field of the record under the column's name.
using RecordMember = std::variant<uint8_t FileMetaData::*, uint16_t FileMetaData::*, uint32_t FileMetaData::*,
                                  uint64_t FileMetaData::*, std::string FileMetaData::*>;
// Pairs a column name with the record member it holds, so binding and reading work from one table.
struct RecordColumn {
    const char* name;
    RecordMember member;
};
// Both BindMetadataParams and ReadMetadataRow look up columns by name in this table. A record
// column added here is then bound on insert and update and read on select. The member's type picks
// how the value is bound and read.
const RecordColumn kRecordColumns[] = {
    {"dataLen", &FileMetaData::m_dataLen},
    {"digest", &FileMetaData::digest},
    {"lengthSecs", &FileMetaData::lengthSecs},
    {"bitRate", &FileMetaData::bitRate},
    {"printID", &FileMetaData::printID},
    {"albumID", &FileMetaData::albumID},
    {"timeProcessed", &FileMetaData::timeProcessed},
    {"confidence", &FileMetaData::confidence},
    {"trackNum", &FileMetaData::trackNum},
    {"artHash", &FileMetaData::artHash},
    {"artistID", &FileMetaData::artistID},
    {"albumArtistID", &FileMetaData::albumArtistID},
    {"song", &FileMetaData::song},
    {"artist", &FileMetaData::artist},
    {"albumArtist", &FileMetaData::albumArtist},
    {"album", &FileMetaData::album},
    {"csid", &FileMetaData::csid},
    {"caid", &FileMetaData::caid},
    {"calid", &FileMetaData::calid},
    {"ctn", &FileMetaData::ctn},
};

// The other columns: the file's own fields, the names, and the checksum.
enum OwnColumn {
    // Each value up to OC_CRC indexes kOwnColumnNames. OC_RECORD equals the number of names (8),
    // and any name that matches nothing gives OC_UNKNOWN.
    OC_OFFSET,
    OC_FILE_NAME,
    OC_DIR_NAME,
    OC_SIZE,
    OC_LAST_MOD_DATE,
    OC_SONG_ID,
    OC_PLAY_COUNT,
    OC_CRC,
    OC_RECORD,
    OC_UNKNOWN,
};
constexpr const char* kOwnColumnNames[] = {"offset",      "fileName", "dirName",   "size",
                                           "lastModDate", "songID",   "playCount", "crc"};
// Keeps the names and the enum in step: a name added without its enum value, or an enum value
// without its name, fails to compile.
static_assert(std::size(kOwnColumnNames) == OC_RECORD);

// Which column `name` is; for OC_RECORD, *record names the record's field.
OwnColumn ColumnByName(const char* name, const RecordColumn** record) {
    // An unnamed column or parameter gives a null name, which counts as unknown.
    if (!name)
        return OC_UNKNOWN;
    // The file's own names are checked first, so a record column with the same name as one of them
    // would never be matched.
    for (size_t i = 0; i < std::size(kOwnColumnNames); ++i) {
        if (std::strcmp(name, kOwnColumnNames[i]) == 0)
            return static_cast<OwnColumn>(i);
    }
    for (const RecordColumn& column : kRecordColumns) {
        if (std::strcmp(name, column.name) == 0) {
            *record = &column;
            return OC_RECORD;
        }
    }
    return OC_UNKNOWN;
}

// Statement parameters are the column names after ':'.
OwnColumn ColumnByParameter(const char* parameter, const RecordColumn** record) {
    // Example: ":dataLen" becomes "dataLen", which gives OC_RECORD with record pointing at the
    // dataLen entry. "?1" or "@x" gives OC_UNKNOWN.
    return parameter && parameter[0] == ':' ? ColumnByName(parameter + 1, record) : OC_UNKNOWN;
}

// Texts from the server may be any bytes; stored as they are, SQLite's
// conversion to the database's UTF-16 would change them and the row would
// fail its checksum.
void MakeValidUtf8(std::string& text) {
    // After the round trip through wide text, the string holds only what the converters produce.
    // BindMetadataParams runs this before CalcCrc, so the checksum covers the text as stored.
    text = WideToUtf8(Utf8ToWide(text));
}

bool BindInt64(sqlite3_stmt* statement, int index, int64_t value) {
    return sqlite3_bind_int64(statement, index, value) == SQLITE_OK;
}

// Unsigned fields go in as their value (64-bit ones as their bits), never as
// a negative number of their width.
bool BindUnsigned(sqlite3_stmt* statement, int index, uint64_t value) {
    // Example: a uint64 of 2^63 binds as INT64_MIN, and ColumnUnsigned casts it back to 2^63, so
    // the bits survive the round trip.
    return BindInt64(statement, index, static_cast<int64_t>(value));
}

uint64_t ColumnUnsigned(sqlite3_stmt* statement, int column) {
    return static_cast<uint64_t>(sqlite3_column_int64(statement, column));
}

// The member's type picks the bind: strings go through BindUtf8, and every integer width is
// widened to 64 bits through BindUnsigned.
bool BindRecordField(sqlite3_stmt* statement, int index, const FileMetaData& md, const RecordMember& member) {
    return std::visit(
        [&](auto field) {
            if constexpr (std::is_same_v<decltype(field), std::string FileMetaData::*>)
                return BindUtf8(statement, index, md.*field);
            else
                return BindUnsigned(statement, index, md.*field);
        },
        member);
}

// Integers are read as 64 bits and narrowed to the member's own width; for example, confidence is
// cut to uint8_t.
void ReadRecordField(sqlite3_stmt* statement, int column, FileMetaData& md, const RecordMember& member) {
    std::visit(
        [&](auto field) {
            using Value = std::remove_reference_t<decltype(md.*field)>;
            if constexpr (std::is_same_v<Value, std::string>)
                md.*field = ColumnString(statement, column);
            else
                md.*field = static_cast<Value>(ColumnUnsigned(statement, column));
        },
        member);
}

// Resets the shared statement and clears its bindings, so its next use starts with no leftover
// values. It is called on the early-exit paths and after each select.
void ResetStatement(platform::SqliteStatement& statement) {
    sqlite3_reset(statement.Get());
    sqlite3_clear_bindings(statement.Get());
}

} // namespace

// Changes the held record before binding: it copies in the song id and rewrites four text fields
// as valid UTF-8, so the checksum bound under :crc covers exactly what is stored. It fails without
// binding anything when the directory is not normalized or the name is empty.
bool MusicFile::BindMetadataParams(sqlite3_stmt* statement) {
    FileMetaData& md = *m_pMetadata;
    // The song id is set here so that CalcCrc covers the same song id that is bound under :songID.
    // ReadMetadataRow sets songID the same way before it checks the checksum.
    md.songID = m_songId;
    MakeValidUtf8(md.song);
    MakeValidUtf8(md.artist);
    MakeValidUtf8(md.albumArtist);
    MakeValidUtf8(md.album);
    if (!IsNormalizedDirPath(md.pDirName) || md.pFileName.empty()) {
        MVLOG(LOG_ERR, "Not storing cfID %u: directory '%ls' or name '%ls' is not usable", m_cfID,
              md.pDirName.c_str(), md.pFileName.c_str());
        return false;
    }

    bool bound = true;
    // SQLite numbers parameters from 1. Each parameter is matched by its name, so the statement's
    // parameter order need not follow any table here.
    const int count = sqlite3_bind_parameter_count(statement);
    for (int index = 1; index <= count; ++index) {
        const char* name = sqlite3_bind_parameter_name(statement, index);
        const RecordColumn* record = nullptr;
        switch (ColumnByParameter(name, &record)) {
        case OC_OFFSET:
            bound &= BindInt64(statement, index, m_offset);
            break;
        case OC_FILE_NAME:
            bound &= BindUtf8(statement, index, WideToUtf8(md.pFileName));
            break;
        case OC_DIR_NAME:
            bound &= BindUtf8(statement, index, WideToUtf8(md.pDirName));
            break;
        case OC_SIZE:
            bound &= BindUnsigned(statement, index, m_size);
            break;
        case OC_LAST_MOD_DATE:
            bound &= BindUnsigned(statement, index, m_lastModDate);
            break;
        case OC_SONG_ID:
            bound &= BindUnsigned(statement, index, m_songId);
            break;
        case OC_PLAY_COUNT:
            bound &= BindInt64(statement, index, m_playCount);
            break;
        case OC_CRC:
            bound &= BindUnsigned(statement, index, md.CalcCrc());
            break;
        case OC_RECORD:
            bound &= BindRecordField(statement, index, md, record->member);
            break;
        // An unknown parameter is only logged. bound stays true, and that parameter stays unbound,
        // which SQLite reads as NULL.
        case OC_UNKNOWN:
            MVLOG(LOG_CRIT, "Invalid column building replace: %s", name ? name : "(unnamed)");
            break;
        }
    }
    if (!bound)
        MVLOG(LOG_ERR, "Could not bind the row of cfID %u", m_cfID);
    return bound;
}

bool MusicFile::ReadMetadataRow(sqlite3_stmt* statement, bool* crcFailed) {
    // Nothing may be held yet, so the new record starts at count 1 when Hold takes it.
    MV_ASSERT(m_mdRefCount == 0 && !m_pMetadata);
    *crcFailed = false;
    auto md = std::make_unique<FileMetaData>();
    // The song id, play count and checksum are kept apart from the record, because they go to the
    // file or to the check, not into the record.
    uint32_t songId = 0;
    int32_t playCount = 0;
    uint32_t storedCrc = 0;
    const int columns = sqlite3_column_count(statement);
    for (int column = 0; column < columns; ++column) {
        const char* name = sqlite3_column_name(statement, column);
        const RecordColumn* record = nullptr;
        switch (ColumnByName(name, &record)) {
        case OC_OFFSET:
            // The offset is written before any check, so a row that fails still leaves the offset
            // it was read with.
            m_offset = sqlite3_column_int64(statement, column);
            break;
        case OC_FILE_NAME:
            md->SetFileName(Utf8ToWide(ColumnString(statement, column)));
            break;
        case OC_DIR_NAME:
            md->SetDirName(Utf8ToWide(ColumnString(statement, column)));
            break;
        case OC_SIZE:
            // The size is read as 64 bits and narrowed to 32.
            md->size = static_cast<uint32_t>(ColumnUnsigned(statement, column));
            break;
        case OC_LAST_MOD_DATE:
            md->lastModDate = static_cast<uint32_t>(ColumnUnsigned(statement, column));
            break;
        case OC_SONG_ID:
            songId = static_cast<uint32_t>(ColumnUnsigned(statement, column));
            break;
        case OC_PLAY_COUNT:
            playCount = sqlite3_column_int(statement, column);
            break;
        case OC_CRC:
            storedCrc = static_cast<uint32_t>(ColumnUnsigned(statement, column));
            break;
        case OC_RECORD:
            ReadRecordField(statement, column, *md, record->member);
            break;
        case OC_UNKNOWN:
            MVLOG(LOG_CRIT, "Invalid column from select: %s", name ? name : "(unnamed)");
            break;
        }
    }
    // Set before CalcCrc so that the checksum covers the same songID that BindMetadataParams bound
    // on the write.
    md->songID = songId;
    const uint32_t computedCrc = md->CalcCrc();
    // On a mismatch the new record is dropped and nothing on the file changes except m_offset.
    // LoadRow reports RL_NO_ROW, so the file forgets its size and time and the next scan reads it
    // again.
    if (computedCrc != storedCrc) {
        MVLOG(LOG_ERR, "CRC failure.  expected %u, got %u", storedCrc, computedCrc);
        *crcFailed = true;
        return false;
    }
    // A row that passes its checksum but names no file also fails, with crcFailed left false.
    if (md->pDirName.empty() || md->pFileName.empty()) {
        MVLOG(LOG_ERR, "Row %lli of cfID %u names no file", static_cast<long long>(m_offset), m_cfID);
        return false;
    }
    // A row that lags behind the file (its write failed) must not move the
    // file to another song than the one it is indexed under.
    if (!m_songIdSet)
        m_songId = songId;
    // The play count always comes from the row, whatever the song id.
    m_playCount = playCount;
    Hold(std::move(md));
    // Hold comes first because TakeRecordStat reads the record that the file now holds.
    TakeRecordStat();
    return true;
}

bool MusicFile::LoadFromDb(MetadataTables& tables, bool* crcFailed) {
    return LoadRow(tables, crcFailed) == RL_LOADED;
}

// If the record is already held, this only adds a user and does not touch the database. Otherwise
// it selects the row by offset and maps the outcome to RL_LOADED, RL_NO_ROW or RL_FAILED.
MusicFile::RowLoad MusicFile::LoadRow(MetadataTables& tables, bool* crcFailed) {
    bool crcFailedHere = false;
    // crcFailed may be null; the flag is then written to a local variable.
    bool& failed = crcFailed ? *crcFailed : crcFailedHere;
    failed = false;
    // The record is already held: the count goes up by one, with no database read, and crcFailed
    // stays false.
    if (m_mdRefCount >= 1) {
        ++m_mdRefCount;
        return RL_LOADED;
    }
    platform::SqliteStatement& select = tables.SelectByOffsetStatement();
    if (!select.IsPrepared())
        return RL_FAILED;
    // Parameter 1 of the select is the offset.
    if (!BindInt64(select.Get(), 1, m_offset)) {
        ResetStatement(select);
        return RL_FAILED;
    }
    const int res = select.Step();
    RowLoad loaded = RL_FAILED;
    // Only a row that is gone or unusable makes the next scan read the file
    // again; a busy or failing database may answer the next time.
    if (res == SQLITE_ROW) {
        // When ReadMetadataRow fails, on a checksum mismatch or a row with no name, the row counts
        // as unusable (RL_NO_ROW).
        loaded = ReadMetadataRow(select.Get(), &failed) ? RL_LOADED : RL_NO_ROW;
    } else {
        MVLOG(LOG_ERR, "Did not find file %i with offset %lli in db, res %i", static_cast<int>(m_cfID),
              static_cast<long long>(m_offset), res);
        // SQLITE_DONE means there is no row with this offset. Any other code, such as busy or an
        // error, stays RL_FAILED.
        if (res == SQLITE_DONE)
            loaded = RL_NO_ROW;
    }
    // The select is reset on every path after its step, so the shared statement can be used again.
    ResetStatement(select);
    if (loaded == RL_NO_ROW)
        ForgetStat();
    return loaded;
}

// Binds the row and steps the statement. An update must also have changed a row. On success it
// stores the transaction number from RowWritten, and an insert keeps that number as its insert
// transaction too.
bool MusicFile::WriteRow(MetadataTables& tables, platform::SqliteStatement& statement, bool isUpdate) {
    MV_ASSERT(HasMetadata());
    if (!statement.IsPrepared())
        return false;
    if (!BindMetadataParams(statement.Get())) {
        ResetStatement(statement);
        return false;
    }
    // sqlite3_changes reports on the connection's last statement, so UpdatedItsRow is checked
    // right after this step, before any other statement runs.
    if (!StepReusedWithRetry(statement) || (isUpdate && !UpdatedItsRow(tables)))
        return false;
    m_rowTransaction = tables.RowWritten();
    if (!isUpdate)
        m_insertTransaction = m_rowTransaction;
    return true;
}

bool MusicFile::UpdatedItsRow(MetadataTables& tables) const {
    // Example: an update whose offset matches no row steps without error but changes 0 rows, so
    // the call returns false.
    if (sqlite3_changes(tables.GetDb()) > 0)
        return true;
    MVLOG(LOG_ERR, "No row %lli to update for cfID %u", static_cast<long long>(m_offset), m_cfID);
    return false;
}

bool MusicFile::InsertIntoDb(MetadataTables& tables) {
    if (!WriteRow(tables, tables.InsertStatement(), false))
        return false;
    // The new row id is read right after the insert, before any other insert on the connection
    // could change sqlite3_last_insert_rowid.
    m_offset = sqlite3_last_insert_rowid(tables.GetDb());
    MVLOG(LOG_INFO, "Inserted file, got offset %lli, dataLen: %lli, crc %u", static_cast<long long>(m_offset),
          static_cast<long long>(m_pMetadata->m_dataLen), m_pMetadata->CalcCrc());
    return true;
}

bool MusicFile::UpdateInDb(MetadataTables& tables) {
    return WriteRow(tables, tables.UpdateStatement(), true);
}

bool MusicFile::DeleteFromDb(MetadataTables& tables) {
    // Offset 0 means the file has no row, so there is nothing to delete and the call succeeds.
    if (m_offset == 0)
        return true;
    platform::SqliteStatement& remove = tables.DeleteStatement();
    if (!remove.IsPrepared())
        return false;
    if (!BindInt64(remove.Get(), 1, m_offset)) {
        ResetStatement(remove);
        return false;
    }
    if (!StepReusedWithRetry(remove))
        return false;
    // The offset is cleared only after the step succeeds, so a failed delete keeps the row id for
    // another try.
    m_offset = 0;
    // RowWritten is still called for the delete, but its transaction number is not kept, since the
    // row is gone.
    tables.RowWritten();
    return true;
}

// Binds only :offset and :playCount; any other parameter is logged and left unbound. Like an
// update, it fails when no row changed, and on success it records the write's transaction.
bool MusicFile::SavePlayCount(MetadataTables& tables) {
    platform::SqliteStatement& update = tables.PlayCountStatement();
    if (!update.IsPrepared())
        return false;
    bool bound = true;
    const int count = sqlite3_bind_parameter_count(update.Get());
    for (int index = 1; index <= count; ++index) {
        const char* name = sqlite3_bind_parameter_name(update.Get(), index);
        const RecordColumn* record = nullptr;
        switch (ColumnByParameter(name, &record)) {
        case OC_OFFSET:
            bound &= BindInt64(update.Get(), index, m_offset);
            break;
        case OC_PLAY_COUNT:
            bound &= BindInt64(update.Get(), index, m_playCount);
            break;
        default:
            MVLOG(LOG_CRIT, "Invalid column building replace: %s", name ? name : "(unnamed)");
            break;
        }
    }
    if (!bound) {
        ResetStatement(update);
        return false;
    }
    if (!StepReusedWithRetry(update) || !UpdatedItsRow(tables))
        return false;
    m_rowTransaction = tables.RowWritten();
    return true;
}
