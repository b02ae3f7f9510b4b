/*
 * Answers each request to the game's website. handle wraps route, which sends each request by
 * method and path to the ping answer, a redirect, publication, the challenge seed, a ranking or a
 * help page. handle turns any StorageError from below into a logged 503 notice. Each database use
 * borrows a connection from the StoragePool; on a StorageError the lease is dropped and the error
 * is passed up. HTML answers are built by page and JSON answers by json.
 */
#include "Site.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include "ChallengeSeeds.h"
#include "GameState.h"
#include "RecordChecks.h"
#include "RecordExtras.h"
#include "RecordFiles.h"
#include "Schema.h"
#include "SitePing.h"
#include "WebText.h"

namespace qob::site {

namespace {

// Each page path starts with this prefix; route and upFrom strip it to find the page's name.
const char* const kPagePrefix = "/qob/";
const char* const kListPage = "sslist.htm";
const char* const kChallengePath = "/qob/challenge";
const char* const kChallengeMode = "challenge";

// The upload address the game builds: its path, the value of "act" it carries, and the
// key whose value is the record (the last key, which the record text follows).
struct UploadForm {
    std::string path;
    std::string act;
    std::string recordKey;
};

// Parses kUploadPath into its path, the value of its act key, and recordKey. recordKey is the text
// between the last '&' (or the query's start) and the last '=', that is, the key of the final
// pair.
UploadForm uploadForm() {
    const Target upload = splitTarget(kUploadPath);
    UploadForm form;
    form.path = std::string(upload.path);
    form.act = std::string(queryValue(upload.query, "act").value_or(""));
    const std::string_view query = upload.query;
    // One past the last '&', or 0 when the query holds a single pair.
    const std::size_t last = query.rfind('&') == std::string_view::npos ? 0 : query.rfind('&') + 1;
    form.recordKey = std::string(query.substr(last, query.rfind('=') - last));
    return form;
}

// A function-local static: it is parsed on first use, then shared by route and publish.
const UploadForm& theUploadForm() {
    static const UploadForm form = uploadForm();
    return form;
}

std::string tooLarge() {
    return "记录太大：成绩记录最多 " + std::to_string(kScoreRecordLimit) + " 字节。";
}

// Only a literal IPv4 or IPv6 address passes, so a forwarded entry holding a host name or other
// text falls back to the connection's address.
bool isIpAddress(const std::string& text) {
    in6_addr v6{};
    in_addr v4{};
    return inet_pton(AF_INET, text.c_str(), &v4) == 1 ||
           inet_pton(AF_INET6, text.c_str(), &v6) == 1;
}

// Strips spaces and tabs at both ends; a text of nothing but blanks gives an empty string.
std::string trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(" \t") + 1 - first));
}

// The way back to /qob/ from the folder of a path under it.
std::string upFrom(std::string_view path) {
    // "/qob/list/x" has one '/' after the prefix and gives "../". A path outside /qob/ gives an
    // empty string.
    std::string up;
    if (path.rfind(kPagePrefix, 0) != 0) return up;
    for (const char c : path.substr(std::string_view(kPagePrefix).size()))
        if (c == '/') up += "../";
    return up;
}

// Pages that change, such as answers, rankings and notices marked changing, are never cached.
// Fixed pages may be cached for 300 seconds.
HttpResponse page(int status, std::string body, bool changing) {
    HttpResponse r;
    r.status = status;
    r.body = std::move(body);
    // The pages hold no script and load nothing from elsewhere.
    r.headers = {{"Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'"},
                 {"X-Content-Type-Options", "nosniff"},
                 {"Referrer-Policy", "no-referrer"},
                 {"Cache-Control", changing ? "no-store" : "max-age=300"}};
    return r;
}

// Gives nullopt both for a missing key and for a value whose %-escape fails to decode, so callers
// treat both the same.
std::optional<std::string> decodedValue(std::string_view query, const char* key) {
    const auto raw = queryValue(query, key);
    if (!raw) return std::nullopt;
    return percentDecode(*raw);
}

HttpResponse json(int status, std::string body) {
    HttpResponse r;
    r.status = status;
    r.contentType = "application/json";
    // Each JSON body ends with a newline.
    r.body = std::move(body) + "\n";
    r.headers = {{"X-Content-Type-Options", "nosniff"}, {"Cache-Control", "no-store"}};
    return r;
}

HttpResponse jsonError(int status, const std::string& message) {
    return json(status, "{\"error\":" + jsonString(message) + "}");
}

}  // namespace

// Every byte written as %XX takes three characters, added to the full upload path and query
// prefix.
std::size_t longestPublicationTarget() {
    return std::string_view(kUploadPath).size() + 3 * kScoreRecordLimit;
}

// Reads the key once, offering a newly made one that is saved only when the database holds none. A
// StorageError here escapes the constructor, because handle is not yet in play.
Site::Site(const Pages& pages, StoragePool& storage, SiteSettings settings)
    : pages_(pages),
      storage_(storage),
      settings_(std::move(settings)),
      challengeKey_(storage_.borrow()->challengeKey(newChallengeKey())) {}

DailyChallenge Site::challengeOf(const std::string& day) const {
    return challengeOfDay(challengeKey_, day);
}

// Only StorageError is caught here; any other exception passes through to the caller.
HttpResponse Site::handle(const HttpRequest& request) {
    try {
        return route(request);
    } catch (const StorageError& e) {
        if (settings_.log) settings_.log(std::string("database: ") + e.what());
        return page(503,
                    pages_.notice("网站暂时不能使用", "网站的数据库暂时无法访问，请稍后再试。", ""),
                    true);
    }
}

HttpResponse Site::route(const HttpRequest& request) {
    if (request.method != "GET" && request.method != "HEAD") {
        HttpResponse r =
            page(405, pages_.notice("不能这样访问", "本网站只接受 GET 请求。", ""), true);
        r.headers.emplace_back("Allow", "GET, HEAD");
        return r;
    }
    const Target target = splitTarget(request.target);
    const std::string_view path = target.path;

    // The ping is answered before any other path, in plain text with the header the game looks
    // for.
    if (path == kSitePingPath) {
        HttpResponse r;
        r.contentType = "text/plain; charset=utf-8";
        r.body = kSitePingBody;
        r.headers = {{kSitePingHeader, kSitePingHeaderValue}, {"Cache-Control", "no-store"}};
        return r;
    }
    if (path == "/" || path == "/qob" || path == "/qob/") {
        // The redirect is not marked changing, so it may be cached.
        HttpResponse r = page(302, {}, false);
        r.headers.emplace_back("Location", "/qob/ssindex.htm");
        return r;
    }
    // The comparison is on the path alone; the query was split off by splitTarget.
    if (path == theUploadForm().path) {
        // A HEAD must change nothing, and a publication stores a record.
        if (request.method != "GET") {
            HttpResponse r =
                page(405, pages_.notice("不能这样访问", "发布成绩只接受 GET 请求。", "../"), true);
            r.headers.emplace_back("Allow", "GET");
            return r;
        }
        return publish(request, target.query);
    }
    if (path == kChallengePath) return challenge(target.query);
    // Under the prefix, the list page gives the ranking and other names are looked up among the
    // help pages. An unknown name falls through to a 404 whose link back comes from upFrom.
    if (path.rfind(kPagePrefix, 0) == 0) {
        const std::string name(path.substr(std::string_view(kPagePrefix).size()));
        if (name == kListPage) return ranking(target.query);
        if (const std::string* help = pages_.helpPage(name)) return page(200, *help, false);
    }
    return page(404, pages_.notice("没有这个页面", "网站上没有这个地址的页面。", upFrom(path)),
                false);
}

// A refusal is an ordinary 200 page. The X-Qob-Publication header tells it apart from "accepted"
// and "already-published" without reading the page.
HttpResponse Site::refusal(const std::string& reason) {
    Answer answer;
    answer.kind = Answer::Refused;
    answer.reason = reason;
    HttpResponse r = page(200, pages_.answer(answer), true);
    r.headers.emplace_back("X-Qob-Publication", "refused");
    return r;
}

std::string Site::clientOf(const HttpRequest& request) const {
    if (settings_.trustProxy) {
        if (const auto forwarded = request.header("X-Forwarded-For")) {
            const std::size_t comma = forwarded->rfind(',');
            const std::string last = trimmed(
                std::string_view(*forwarded).substr(comma == std::string::npos ? 0 : comma + 1));
            if (isIpAddress(last)) return last;
        }
    }
    return request.clientAddress;
}

HttpResponse Site::publish(const HttpRequest& request, std::string_view query) {
    const UploadForm& form = theUploadForm();
    const auto act = queryValue(query, "act");
    const auto raw = queryValue(query, form.recordKey);
    // The act value must equal the one in kUploadPath, and the record's value must be present and
    // non-empty.
    if (!act || *act != form.act || !raw || raw->empty())
        return refusal("没有收到成绩记录：地址里缺少记录。请在游戏里按“发布成绩”。");
    // Every byte of the largest record written as %XX, and not one more.
    if (raw->size() > 3 * kScoreRecordLimit) return refusal(tooLarge());

    // The clock is read once, so the rate minute, the record check and publishedAt all use the
    // same instant.
    const TimePoint now = settings_.clock();
    StoragePool::Lease storage = storage_.borrow();
    try {
        const std::int64_t minute =
            std::chrono::duration_cast<std::chrono::minutes>(now.time_since_epoch()).count();
        // The count is made before decoding or checking, so malformed records also use up a
        // client's allowance. made includes this publication: with a limit of 10, the 11th in a
        // minute is refused.
        const std::int64_t made = storage->countPublication(clientOf(request), minute);
        if (settings_.publicationsPerMinute > 0 && made > settings_.publicationsPerMinute)
            return refusal("发布太频繁：每个地址每分钟最多发布 " +
                           std::to_string(settings_.publicationsPerMinute) +
                           " 次，请过一会儿再试。");

        std::optional<std::string> bytes = percentDecode(*raw);
        if (!bytes) return refusal("记录在网址中的编码不对：“%”后面应是两位十六进制数。");
        // Checked again after decoding, because the bound on the encoded text lets through up to
        // three times the limit when few bytes are escaped.
        if (bytes->size() > kScoreRecordLimit) return refusal(tooLarge());
        const PublishedRecord record(std::move(*bytes));
        // The check gets a callback that makes any day's challenge from the site's key, for
        // records that claim a challenge day.
        const RecordVerdict verdict = checkScoreRecord(
            record, now, [this](const std::string& day) { return challengeOf(day); });
        if (!verdict.accepted) return refusal(verdict.reason);

        const RecordValues& v = *record.reading.parse.values;
        ScoreEntry entry;
        entry.seal = record.seal();
        entry.gameMode = v.gameMode;
        entry.totalScore = v.totalScore;
        entry.moveScore = v.moveScore;
        entry.bonusScore = v.bonusScore;
        entry.levelNo = v.levelNo;
        entry.roundNo = v.roundNo;
        entry.tilesCleared = v.tilesCleared;
        entry.gameId = v.gameID;
        entry.startedAt = sortableText(v.startTime);
        entry.playedAt = sortableText(v.saveTime);
        entry.playerName = playerNameOf(record.reading.extras.name);
        entry.proof = verdict.proof;
        // Empty when the record names no challenge day; kInsertScore stores that as NULL.
        entry.challengeDay = record.reading.extras.day.value.value_or("");
        entry.recordText = record.text;
        entry.publishedAt = sortableText(utcDateTime(now));
        entry.publishedBy = clientOf(request);

        Answer answer;
        // When stored is false, a record with the same seal was published before; the answer then
        // gives that record's placing.
        answer.publication = storage->publish(entry);
        answer.kind = answer.publication.stored ? Answer::Accepted : Answer::AlreadyPublished;
        answer.playerName = entry.playerName;
        answer.totalScore = v.totalScore;
        answer.proof = verdict.proof;
        HttpResponse r = page(200, pages_.answer(answer), true);
        r.headers.emplace_back("X-Qob-Publication",
                               answer.publication.stored ? "accepted" : "already-published");
        return r;
    } catch (const StorageError&) {
        // The lease is dropped and the error is rethrown to handle, which answers 503.
        storage.drop();
        throw;
    }
}

HttpResponse Site::ranking(std::string_view query) {
    RankingView view;
    const std::string mode = decodedValue(query, "mode").value_or("");
    if (mode == kChallengeMode) return challengeRanking(query);
    // A missing or unknown mode leaves onlyMode empty, so all three modes are shown.
    if (mode == kModeGame || mode == kModeSport || mode == kModeLim) view.onlyMode = mode;
    const std::string period = decodedValue(query, "period").value_or("");
    // Any other period value leaves the view's default period in place.
    if (period == "today") view.period = Period::Today;
    if (period == "week") view.period = Period::Week;
    view.onlyVerified = decodedValue(query, "verified").value_or("") == "1";

    // The days of the period, from its first to the last that a record's time may show
    // (players' clocks run ahead of the site's by up to a zone).
    std::vector<std::string> days;
    // For Today, if latestSaveTime(now) already falls on tomorrow, days holds today and tomorrow.
    // Day texts compare as strings in date order, and the list never grows past kRankingDays.
    if (view.period != Period::All) {
        const TimePoint now = settings_.clock();
        const DateTime today = localDateTime(now);
        const std::string last = latestSaveTime(now).dayText();
        for (DateTime day = view.period == Period::Today ? today : startOfWeek(today);
             day.dayText() <= last && days.size() < static_cast<std::size_t>(kRankingDays);
             day = addDays(day, 1))
            days.push_back(day.dayText());
    }
    StoragePool::Lease storage = storage_.borrow();
    try {
        // One best() call is made per mode shown, all on the same borrowed connection.
        for (const char* m : {kModeGame, kModeSport, kModeLim})
            if (view.onlyMode.empty() || view.onlyMode == m)
                view.modes.push_back(
                    ModeRanking{m, storage->best(m, days, view.onlyVerified, kRankingSize)});
    } catch (const StorageError&) {
        storage.drop();
        throw;
    }
    return page(200, pages_.ranking(view), true);
}

HttpResponse Site::challengeRanking(std::string_view query) {
    ChallengeView view;
    view.today = localDateTime(settings_.clock()).dayText();
    view.day = view.today;
    if (const auto asked = decodedValue(query, "date")) {
        // A malformed date gets a 200 notice that shows today as an example, not an error status.
        if (!DateTime::parseDay(*asked))
            return page(
                200,
                pages_.notice("日期写法不对",
                              "每日挑战的日期应写成“年-月-日”，如 " + view.today + "。", ""),
                true);
        view.day = *asked;
    }
    // A future day is answered with no rows and no database read. Comparing "YYYY-MM-DD" strings
    // follows the calendar.
    if (view.day <= view.today) {
        StoragePool::Lease storage = storage_.borrow();
        try {
            view.rows = storage->bestOfDay(view.day, kRankingSize);
        } catch (const StorageError&) {
            storage.drop();
            throw;
        }
    }
    return page(200, pages_.challengeRanking(view), true);
}

HttpResponse Site::challenge(std::string_view query) {
    const std::string today = localDateTime(settings_.clock()).dayText();
    std::string day = today;
    // With no date, today's seed is given; a malformed date gets 400 and a future date 404.
    if (const auto asked = decodedValue(query, "date")) {
        if (!DateTime::parseDay(*asked))
            return jsonError(400, "日期应写成“年-月-日”，如 " + today + "。");
        // Nobody may know a day's seed before the day begins.
        if (*asked > today) return jsonError(404, "这一天的挑战还没有开始。");
        day = *asked;
    }
    const DailyChallenge c = challengeOf(day);
    // The answer gives the day the challenge was made for, its seed, the site's today and the
    // site's time zone.
    return json(200, "{\"date\":" + jsonString(c.day()) + ",\"seed\":" + jsonString(c.seedText()) +
                         ",\"today\":" + jsonString(today) +
                         ",\"timeZone\":" + jsonString(settings_.timeZone) + "}");
}

}  // namespace qob::site
