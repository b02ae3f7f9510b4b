/*
 * Turns the table file's bytes into a LocalTable and back. Parsing is strict: any field of the
 * wrong type, out of range, or a list that is too long rejects the whole file, and the caller then
 * treats the file as damaged. The root JSON object is kept alongside the table, and formatting
 * starts from it, so keys and modes this code does not know are carried over.
 */
#include "LocalScoresFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <algorithm>
#include <cmath>
#include <limits>

#include "RecordFiles.h"

namespace qob {

namespace {

// Whole numbers up to this are exact in JSON's doubles.
constexpr double kLargestCount = 9007199254740992.0;  // 2^53

std::optional<std::int64_t> wholeNumber(const QJsonValue& v, double low, double high) {
    if (!v.isDouble()) return std::nullopt;
    const double d = v.toDouble();
    // The negated test also rejects NaN; 3.0 passes as 3, while 2.5 fails the floor test.
    if (!(d >= low && d <= high) || d != std::floor(d)) return std::nullopt;
    return static_cast<std::int64_t>(d);
}

// Counts are non-negative by default; negativeToo widens the range to all of int32 for scores.
std::optional<std::int32_t> int32Of(const QJsonValue& v, bool negativeToo = false) {
    const auto n = wholeNumber(v, negativeToo ? std::numeric_limits<std::int32_t>::min() : 0,
                               std::numeric_limits<std::int32_t>::max());
    if (!n) return std::nullopt;
    return static_cast<std::int32_t>(*n);
}

// A name as a record keeps it: the table never holds another.
std::optional<std::string> nameOf(const QJsonValue& v) {
    if (!v.isString()) return std::nullopt;
    const std::string name = v.toString().toStdString();
    // A string that playerName would change is refused, so only names a record could hold reach
    // the table.
    if (playerName(name) != name) return std::nullopt;
    return name;
}

std::optional<DateTime> momentOf(const QJsonValue& v) {
    if (!v.isString()) return std::nullopt;
    return DateTime::parse(v.toString().toStdString());
}

std::optional<LocalEntry> entryOf(const QJsonValue& v) {
    const QJsonObject o = v.toObject();
    if (!v.isObject()) return std::nullopt;
    const auto name = nameOf(o.value(QLatin1String("name")));
    const auto total = int32Of(o.value(QLatin1String("total")), true);
    const auto level = int32Of(o.value(QLatin1String("level")));
    const auto rounds = int32Of(o.value(QLatin1String("rounds")));
    const auto tiles = int32Of(o.value(QLatin1String("tiles")));
    const auto ended = momentOf(o.value(QLatin1String("ended")));
    // All six fields must be present and valid, or the entry is refused, and with it the file.
    if (!name || !total || !level || !rounds || !tiles || !ended) return std::nullopt;
    return LocalEntry{*name, *total, *level, *rounds, *tiles, *ended};
}

std::optional<LocalDayBest> dayOf(const QJsonValue& v) {
    const QJsonObject o = v.toObject();
    const auto day = momentOf(o.value(QLatin1String("day")));
    const auto best = int32Of(o.value(QLatin1String("best")), true);
    // A day must be a moment at exactly midnight; any time of day rejects the entry.
    if (!v.isObject() || !day || !best || day->hour != 0 || day->minute != 0 || day->second != 0)
        return std::nullopt;
    return LocalDayBest{*day, *best};
}

std::optional<LocalModeTable> modeOf(const QJsonValue& v) {
    if (!v.isObject()) return std::nullopt;
    const QJsonObject o = v.toObject();
    // The games count runs from 0, and the score sum runs in both signs up to 2^53, past int32 but
    // still exact as doubles.
    const auto games = wholeNumber(o.value(QLatin1String("games")), 0, kLargestCount);
    const auto sum = wholeNumber(o.value(QLatin1String("scoreSum")), -kLargestCount, kLargestCount);
    const QJsonValue best = o.value(QLatin1String("best"));
    const QJsonValue days = o.value(QLatin1String("days"));
    if (!games || !sum || !best.isArray() || !days.isArray()) return std::nullopt;
    const QJsonArray bestArray = best.toArray();
    const QJsonArray dayArray = days.toArray();
    // The best list may hold no more than kLocalBest entries and no more than the games played;
    // for example, three best entries with two games played rejects the mode.
    if (bestArray.size() > qsizetype(kLocalBest) || bestArray.size() > *games ||
        dayArray.size() > kLocalWeekDays)
        return std::nullopt;

    LocalModeTable t;
    t.gamesPlayed = *games;
    t.scoreSum = *sum;
    for (const QJsonValue& e : bestArray) {
        const auto entry = entryOf(e);
        if (!entry) return std::nullopt;
        t.best.push_back(*entry);
    }
    for (const QJsonValue& d : dayArray) {
        const auto day = dayOf(d);
        if (!day) return std::nullopt;
        t.recentDays.push_back(*day);
    }
    // Kept in the table's own order whatever the file's.
    std::stable_sort(t.best.begin(), t.best.end(), [](const LocalEntry& a, const LocalEntry& b) {
        return a.totalScore > b.totalScore;
    });
    std::sort(t.recentDays.begin(), t.recentDays.end(),
              [](const LocalDayBest& a, const LocalDayBest& b) {
                  return dayNumber(a.day) < dayNumber(b.day);
              });
    // After sorting, two entries for the same day sit side by side, and any such pair rejects the
    // mode.
    if (std::adjacent_find(t.recentDays.begin(), t.recentDays.end(),
                           [](const LocalDayBest& a, const LocalDayBest& b) {
                               return a.day == b.day;
                           }) != t.recentDays.end())
        return std::nullopt;
    return t;
}

QJsonObject entryObject(const LocalEntry& e) {
    return QJsonObject{{QStringLiteral("name"), QString::fromStdString(e.playerName)},
                       {QStringLiteral("total"), e.totalScore},
                       {QStringLiteral("level"), e.levelNo},
                       {QStringLiteral("rounds"), e.roundNo},
                       {QStringLiteral("tiles"), e.tilesCleared},
                       {QStringLiteral("ended"), QString::fromStdString(e.endTime.toText())}};
}

// Starts from the mode's object as last read, so keys this code does not write survive a save.
QJsonObject modeObject(const LocalModeTable& t, QJsonObject o) {
    QJsonArray best;
    for (const LocalEntry& e : t.best)
        best.append(entryObject(e));
    QJsonArray days;
    for (const LocalDayBest& d : t.recentDays)
        days.append(QJsonObject{{QStringLiteral("day"), QString::fromStdString(d.day.toText())},
                                {QStringLiteral("best"), d.totalScore}});
    // Written as doubles, JSON's only number type here, matching the 2^53 limit checked on
    // reading.
    o.insert(QStringLiteral("games"), double(t.gamesPlayed));
    o.insert(QStringLiteral("scoreSum"), double(t.scoreSum));
    o.insert(QStringLiteral("best"), best);
    o.insert(QStringLiteral("days"), days);
    return o;
}

}  // namespace

std::optional<LocalScoresContent> parseLocalScores(const QByteArray& bytes) {
    // Oversized input is refused before parsing, which also catches the extra byte LocalScores
    // reads.
    if (bytes.size() > kLocalScoresLimit) return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    const QJsonObject root = doc.object();
    // A missing or non-numeric version gives no value, which never equals the expected one, so the
    // file is refused.
    if (root.value(QLatin1String("format")).toString() != QLatin1String(kLocalScoresFormat) ||
        wholeNumber(root.value(QLatin1String("version")), 0, kLargestCount) != kLocalScoresVersion)
        return std::nullopt;

    LocalScoresContent content;
    content.object = root;
    const QJsonValue name = root.value(QLatin1String("name"));
    // The name is optional; when present it must pass nameOf.
    if (!name.isUndefined()) {
        const auto kept = nameOf(name);
        if (!kept) return std::nullopt;
        content.table.playerName = *kept;
    }
    const QJsonValue modes = root.value(QLatin1String("modes"));
    if (!modes.isUndefined() && !modes.isObject()) return std::nullopt;
    const QJsonObject modeObjects = modes.toObject();
    // Only the known modes are read. A missing mode leaves the table's default, and other keys
    // under modes are ignored here but kept in the object.
    for (const char* mode : LocalTable::kModes) {
        const QJsonValue v = modeObjects.value(QLatin1String(mode));
        if (v.isUndefined()) continue;
        const auto t = modeOf(v);
        if (!t) return std::nullopt;
        content.table.mode(mode) = *t;
    }
    return content;
}

QByteArray formatLocalScores(const LocalTable& table, const QJsonObject& kept) {
    QJsonObject root = kept;
    root.insert(QStringLiteral("format"), QLatin1String(kLocalScoresFormat));
    root.insert(QStringLiteral("version"), kLocalScoresVersion);
    root.insert(QStringLiteral("name"), QString::fromStdString(table.playerName));
    QJsonObject modes = root.value(QLatin1String("modes")).toObject();
    for (const char* mode : LocalTable::kModes) {
        const LocalModeTable& t = table.mode(mode);
        // A mode never played and without best entries is not written, which leaves unchanged any
        // value the kept object holds under its key.
        if (t.gamesPlayed == 0 && t.best.empty()) continue;
        const QString key = QLatin1String(mode);
        modes.insert(key, modeObject(t, modes.value(key).toObject()));
    }
    root.insert(QStringLiteral("modes"), modes);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

}  // namespace qob
