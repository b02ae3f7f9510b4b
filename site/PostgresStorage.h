#pragma once

#include <memory>
#include <string>

#include "ScoreStorage.h"

namespace qob::site {

// The scores in a PostgreSQL database, reached by a libpq connection string or URI.
class PostgresStorage : public ScoreStorage {
  public:
    explicit PostgresStorage(const std::string& connection);
    ~PostgresStorage() override;

    std::int64_t countPublication(const std::string& client, std::int64_t minute) override;
    void storeMany(const std::vector<ScoreEntry>& entries) override;
    std::vector<RankedScore> best(const std::string& gameMode, const std::vector<std::string>& days,
                                  bool replayedOnly, int limit) override;
    std::vector<RankedScore> bestOfDay(const std::string& day, int limit) override;
    std::string challengeKey(const std::string& fresh) override;
    std::int64_t storedCount() override;
    int schemaVersion() override;

  protected:
    Publication store(const ScoreEntry& entry) override;
    BandCounts bandCounts(const std::string& scope, int band) override;
    std::int64_t betterInBand(const std::string& gameMode, const std::string& day, std::int32_t top,
                              std::int32_t total, std::int64_t id) override;

  private:
    struct Connection;  // the library's connection, kept out of this header
    void migrate();
    void prepareStatements();

    std::unique_ptr<Connection> connection_;
    std::int64_t forgotten_ = -1;  // the minute the old counts were last cleared for
};

}  // namespace qob::site
