#pragma once

#include <sqlite3.h>

#include <map>
#include <memory>
#include <string>

#include "ScoreStorage.h"

namespace qob::site {

// The scores in one SQLite file (write-ahead log, so that readers never wait for a
// writer; several processes may share the file).
class SqliteStorage : public ScoreStorage {
  public:
    explicit SqliteStorage(const std::string& path);
    ~SqliteStorage() override;

    std::int64_t countPublication(const std::string& client, std::int64_t minute) override;
    void storeMany(const std::vector<ScoreEntry>& entries) override;
    std::vector<RankedScore> best(const std::string& gameMode, const std::vector<std::string>& days,
                                  bool replayedOnly, int limit) override;
    std::vector<RankedScore> bestOfDay(const std::string& day, int limit) override;
    std::string challengeKey(const std::string& fresh) override;
    std::int64_t storedCount() override;
    int schemaVersion() override;

    class Statement;

  protected:
    Publication store(const ScoreEntry& entry) override;
    BandCounts bandCounts(const std::string& scope, int band) override;
    std::int64_t betterInBand(const std::string& gameMode, const std::string& day, std::int32_t top,
                              std::int32_t total, std::int64_t id) override;

  private:
    // Inserts the entry with its bands counted, inside a write transaction; false when a
    // record with its seal is there already.
    bool insert(const ScoreEntry& entry, std::int64_t& id);
    Statement& statement(const char* sql);
    std::vector<RankedScore> rankedRows(Statement& select);
    void exec(const std::string& sql);
    void migrate();

    sqlite3* db_ = nullptr;
    std::map<const char*, std::unique_ptr<Statement>> statements_;  // by their text
    std::int64_t forgotten_ = -1;  // the minute the old counts were last cleared for
};

}  // namespace qob::site
