#pragma once
// The file that keeps the player's own table, local-scores.json in the player's data
// folder: a JSON object (format and grammar in docs/local-scores.md), a few kilobytes,
// written whole or not at all.

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>

#include "LocalTable.h"

namespace qob {

inline constexpr const char* kLocalScoresFile = "local-scores.json";
inline constexpr const char* kLocalScoresFormat = "qob-local-scores";
inline constexpr int kLocalScoresVersion = 1;
// Far more than a full table takes (about 6 KiB); anything larger is no table of ours.
inline constexpr qint64 kLocalScoresLimit = 256 * 1024;

// A table read from the file's bytes, with the file's object as read: members that this
// version does not know are written back as they were.
struct LocalScoresContent {
    LocalTable table;
    QJsonObject object;
};

// The table in the bytes, or nothing when they are not a table of this format and
// version with every value in its form and range.
std::optional<LocalScoresContent> parseLocalScores(const QByteArray& bytes);

// The file's bytes for a table; `kept` is the object last read (or empty), whose
// unknown members stay.
QByteArray formatLocalScores(const LocalTable& table, const QJsonObject& kept = {});

}  // namespace qob
