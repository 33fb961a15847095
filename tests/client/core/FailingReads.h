// Makes the reads of one table fail, as a busy or damaged database does, on
// the connection given and on every connection opened while it lives (the
// core opens its own at start): at preparation (SQLITE_AUTH), or at the first
// step (SQLITE_INTERRUPT) of a read-only statement naming the table. Writes
// run as usual. Once it goes, the reads work again.
#pragma once

#include <sqlite3.h>

#include <cstring>
#include <string>

namespace testsupport {

class FailingReads {
  public:
    enum Stage { FR_PREPARE, FR_STEP };

    FailingReads(std::string table, Stage stage, sqlite3* open = nullptr)
        : m_table(std::move(table)), m_stage(stage) {
        s_active = this;
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&Arm));
        if (open)
            Arm(open, nullptr, nullptr);
    }
    ~FailingReads() {
        sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&Arm));
        // The connections keep the hooks, which do nothing from now on.
        s_active = nullptr;
    }
    FailingReads(const FailingReads&) = delete;
    FailingReads& operator=(const FailingReads&) = delete;

  private:
    static int Arm(sqlite3* db, const char**, const sqlite3_api_routines*) {
        sqlite3_set_authorizer(db, &Authorize, nullptr);
        sqlite3_progress_handler(db, 1, &Interrupt, db);
        return SQLITE_OK;
    }

    static int Authorize(void*, int action, const char* table, const char*, const char*, const char*) {
        const FailingReads* active = s_active;
        const bool refused = active && active->m_stage == FR_PREPARE && action == SQLITE_READ && table &&
                             active->m_table == table;
        return refused ? SQLITE_DENY : SQLITE_OK;
    }

    static int Interrupt(void* db) {
        const FailingReads* active = s_active;
        if (!active || active->m_stage != FR_STEP)
            return 0;
        for (sqlite3_stmt* statement = sqlite3_next_stmt(static_cast<sqlite3*>(db), nullptr); statement;
             statement = sqlite3_next_stmt(static_cast<sqlite3*>(db), statement)) {
            const char* sql = sqlite3_sql(statement);
            if (sqlite3_stmt_busy(statement) && sqlite3_stmt_readonly(statement) && sql &&
                std::strstr(sql, active->m_table.c_str()))
                return 1;
        }
        return 0;
    }

    static inline const FailingReads* s_active = nullptr;
    std::string m_table;
    Stage m_stage;
};

} // namespace testsupport
