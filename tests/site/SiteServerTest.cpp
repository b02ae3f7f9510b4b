// qob-site as a program, started on 127.0.0.1 with a database of its own (SQLite, or
// the tests' PostgreSQL, see TestDatabase): records saved by the game's own record procedure
// published the way the game sends them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "BoardGroups.h"
#include "DailyChallenge.h"
#include "Game.h"
#include "GameReplay.h"
#include "PlayedGame.h"
#include "RecordCodec.h"
#include "RecordEdits.h"
#include "RecordExtras.h"
#include "RecordFileIo.h"
#include "RecordFiles.h"
#include "RecordedGame.h"
#include "ScoreStorage.h"
#include "SitePing.h"
#include "SiteProcess.h"

namespace qob::test {
namespace {

// The games are played on 2026-3-4; the site's clock stands at noon of that day (UTC).
constexpr DateTime kPlayed{2026, 3, 4, 10, 0, 0};
// Passed to the site as its command line so its clock is pinned two hours after kPlayed, which
// puts every game played at kPlayed on the site's own today and this week.
const std::vector<std::string> kClock = {"--clock", "2026-3-4 12:00:00"};

// Each test gets a TestDatabase of its own and a site process started on it with kClock. A test
// that needs other options calls start again; the new process runs on the same database, so
// records already stored stay.
class SiteServer : public ::testing::Test {
  protected:
    void SetUp() override { start(kClock); }

    void start(std::vector<std::string> arguments) {
        // The old process object is destroyed before the new one is made, so the fixture never
        // holds two at once.
        site.reset();
        site = std::make_unique<SiteProcess>(database.address(), arguments);
        // The process log is printed when the site did not come up, to show why it failed to
        // start.
        ASSERT_TRUE(site->isRunning()) << site->log();
    }

    // Publishes a record the way the game's panel sends it.
    HttpReply publish(const std::string& record,
                      const std::vector<std::pair<std::string, std::string>>& headers = {}) {
        // The upload address is built from the site's base URL the way the game builds it, and
        // only its target (path and query) is sent to the port.
        return httpRequest(site->port(), targetOf(uploadAddress(site->baseUrl(), record)), headers);
    }
    HttpReply get(const std::string& target) { return httpRequest(site->port(), target); }

    // Counts through a storage opened directly on the test database, not through the site, so the
    // count is what was written, whatever the reply said.
    std::int64_t stored() { return site::openScoreStorage(database.address())->storedCount(); }

    // Plays `moves` moves of a game in `mode`, dealt from `seed` and started at `start`, and
    // returns the record saved under `name`.
    static std::string played(const std::string& mode, int moves, const std::string& name,
                              std::uint64_t seed, DateTime start = kPlayed) {
        PlayedGame g(mode, start, seed);
        g.play(moves);
        return g.save(name);
    }

    // Declared before `site`, so it is destroyed only after the site process object is gone.
    TestDatabase database;
    std::unique_ptr<SiteProcess> site;
};

// The text between two marks of a page, or the empty text.
std::string between(const std::string& page, const std::string& from, const std::string& to) {
    // Example: page "a<x>b</y>", from "<x>", to "</y>": start is 1, the search for the end begins
    // at 4 and finds 5, and the length is 5 - 1 - 3 = 1, giving "b".
    const std::size_t start = page.find(from);
    if (start == std::string::npos) return {};
    const std::size_t end = page.find(to, start + from.size());
    // When `to` is missing, everything after `from` up to the end of the page is returned.
    return page.substr(start + from.size(),
                       end == std::string::npos ? std::string::npos : end - start - from.size());
}

TEST_F(SiteServer, APublishedRecordIsInTheRankingWithItsNameAndRank) {
    const std::string low = played(kModeLim, 20, "小明", 1);
    const std::string high = played(kModeLim, 60, "小红", 2);
    // An empty name, which the ranking must still list, under the placeholder name checked below.
    const std::string nameless = played(kModeLim, 5, "", 3);

    HttpReply reply = publish(low);
    ASSERT_EQ(reply.status, 200);
    // The header gives the outcome in a form a program can read: "accepted", "already-published"
    // or "refused".
    EXPECT_EQ(reply.header("x-qob-publication"), "accepted");
    EXPECT_NE(reply.body.find("成绩已发布"), std::string::npos);
    EXPECT_NE(reply.body.find("限次模式"), std::string::npos);
    EXPECT_NE(reply.body.find("第 <b>1</b> 名"), std::string::npos);
    // The link points one level up, to the ranking filtered to the record's own mode.
    EXPECT_NE(reply.body.find("href=\"../sslist.htm?mode=lim"), std::string::npos);

    reply = publish(high);
    EXPECT_EQ(reply.header("x-qob-publication"), "accepted");
    EXPECT_NE(reply.body.find("小红"), std::string::npos);
    // The second record is also placed first, so it is expected to outrank the one published
    // before it.
    EXPECT_NE(reply.body.find("第 <b>1</b> 名"), std::string::npos) << reply.body;
    EXPECT_EQ(publish(nameless).header("x-qob-publication"), "accepted");

    reply = get("/qob/sslist.htm?mode=lim");
    ASSERT_EQ(reply.status, 200);
    // Only this mode's table is searched, so a name appearing elsewhere on the page cannot match.
    const std::string table = between(reply.body, "<p class=\"h2\">限次模式</p>", "</table>");
    const std::size_t first = table.find("<td align=\"center\">1</td><td>小红");
    const std::size_t second = table.find("<td align=\"center\">2</td><td>小明");
    const std::size_t third = table.find("<td align=\"center\">3</td><td>无名氏");
    EXPECT_NE(first, std::string::npos) << table;
    EXPECT_NE(second, std::string::npos) << table;
    EXPECT_NE(third, std::string::npos) << table;
    // Rank numbers alone would not prove the order; the rows must also come in that order.
    EXPECT_LT(first, second);
    EXPECT_NE(table.find("2026-03-04"), std::string::npos);
    // One mode asked for, one table shown.
    EXPECT_EQ(reply.body.find("<p class=\"h2\">过关模式</p>"), std::string::npos);
    // The nameless record counts too: three publications, three rows.
    EXPECT_EQ(stored(), 3);
}

TEST_F(SiteServer, TheSameRecordPublishedTwiceIsStoredOnce) {
    const std::string record = played(kModeGame, 40, "小明", 4);
    EXPECT_EQ(publish(record).header("x-qob-publication"), "accepted");
    const HttpReply again = publish(record);
    EXPECT_EQ(again.header("x-qob-publication"), "already-published");
    EXPECT_NE(again.body.find("已经发布过"), std::string::npos);
    // A repeated publication is still answered with the stored record's current rank.
    EXPECT_NE(again.body.find("第 <b>1</b> 名"), std::string::npos);
    // The name is no part of the seal: the same game under another name is the same record.
    const std::string renamed =
        record.substr(0, record.find("|name=")) + formatExtras({{kNameKey, "别人"}});
    EXPECT_EQ(publish(renamed).header("x-qob-publication"), "already-published");
    EXPECT_EQ(stored(), 1);
}

TEST_F(SiteServer, RefusedRecordsAreToldWhyAndNothingIsStored) {
    const std::string record = played(kModeGame, 40, "小明", 5);
    std::string tampered = record;
    // "|3.1.beta|" is 10 characters; changing one letter inside it leaves the record's shape
    // intact, so only the seal check can catch it.
    tampered.replace(tampered.find("|3.1.beta|"), 10, "|3.1.betb|");
    PlayedGame progress(kModeGame, kPlayed, 6);
    // Makes the game's progress save text, which is not a score record, in state.recordText.
    DoOnGame(progress.game.state, progress.window, "SaveString");
    // Field 8 is set to a value the case names as an out-of-range gameID.
    const std::string outOfRange = edited(record, {{8, "1000000"}});
    // A sealed record of a game with more points than its moves can make.
    PlayedGame impossible(kModeGame, kPlayed, 7);
    impossible.play(10);
    // Both scores are raised together, so the total still agrees with its parts. The save then
    // seals the forged values, leaving only the arithmetic against the moves to refuse it.
    impossible.game.state.moveScore += 1000000;
    impossible.game.state.totalScore += 1000000;
    const std::string forged = impossible.save("造假");
    // Appending a piece of kScoreRecordLimit bytes puts the whole record past the size limit.
    const std::string padded = record + "|pad=" + std::string(kScoreRecordLimit, 'x');

    struct Case {
        const char* what;
        std::string record;
        const char* reason;
    };
    const Case cases[] = {
        {"tampered", tampered, "校验不符"},
        {"a progress record", progress.game.state.recordText, "进度记录"},
        {"cut short", record.substr(0, 300), "记录不完整"},
        {"gameID out of range", outOfRange, "游戏编号超出范围"},
        {"impossible arithmetic", forged, "分（"},
        {"larger than a score record", padded, "记录太大"},
        {"empty", "", "没有收到成绩记录"},
    };
    for (const Case& c : cases) {
        // A refusal is still an ordinary 200 page; only the header and the text give the reason.
        const HttpReply reply = publish(c.record);
        EXPECT_EQ(reply.status, 200) << c.what;
        EXPECT_EQ(reply.header("x-qob-publication"), "refused") << c.what;
        EXPECT_NE(reply.body.find("成绩没有发布"), std::string::npos) << c.what;
        EXPECT_NE(reply.body.find(c.reason), std::string::npos) << c.what << ": " << reply.body;
    }
    // None of the seven refused records leaves a row behind.
    EXPECT_EQ(stored(), 0);
}

TEST_F(SiteServer, ARequestBeyondTheLimitIsRefusedBeforeItIsReadWhole) {
    // The longest target a publication can need, a record of the largest size with every
    // byte written as %XX, reaches the checks whole; one byte more is refused for its size.
    std::string longest = targetOf(uploadAddress(site->baseUrl(), ""));
    for (std::size_t k = 0; k < kScoreRecordLimit; ++k)
        longest += "%41";
    HttpReply reply = get(longest);
    EXPECT_EQ(reply.status, 200);
    // At the limit the record passes the size check and is refused later, for having a single
    // field.
    EXPECT_NE(reply.body.find("只有 1 个字段"), std::string::npos) << reply.body;
    // One decoded byte over the limit is refused for its size.
    reply = get(longest + "A");
    EXPECT_NE(reply.body.find("记录太大"), std::string::npos);

    // Far over it the server answers before the whole line has come.
    reply = get("/qob/list/?act=viewform&reccode=" + std::string(4 * 1024 * 1024, 'A'));
    EXPECT_EQ(reply.status, 414);
    EXPECT_EQ(stored(), 0);
    // And goes on serving.
    EXPECT_EQ(get("/qob/ping").status, 200);
}

TEST_F(SiteServer, ANameIsShownAsTextNeverAsMarkup) {
    // The name mixes markup, both quote kinds, the record's field separator '|', an ampersand and
    // a newline.
    const std::string name = "<script>alert(\"x\")</script>|'&\n";
    const std::string record = played(kModeSport, 10, name, 8);
    HttpReply reply = publish(record);
    ASSERT_EQ(reply.header("x-qob-publication"), "accepted") << reply.body;
    // Both the publication reply and the ranking page must escape it.
    for (const std::string& page : {reply.body, get("/qob/sslist.htm").body}) {
        EXPECT_EQ(page.find("<script"), std::string::npos);
        EXPECT_NE(page.find("&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt;|&#39;&amp;"),
                  std::string::npos)
            << page;
    }
    // The pages also forbid loading any resource by default, through the content security policy
    // header.
    EXPECT_NE(reply.header("content-security-policy").find("default-src 'none'"),
              std::string::npos);
}

TEST_F(SiteServer, TheRankingShowsTodayThisWeekOrAllTime) {
    // The site's clock: Wednesday 2026-3-4, noon.
    publish(played(kModeSport, 10, "今天", 9, DateTime{2026, 3, 4, 8, 0, 0}));
    // Monday of the same week.
    publish(played(kModeSport, 10, "周一", 10, DateTime{2026, 3, 2, 8, 0, 0}));
    // Friday of the previous week.
    publish(played(kModeSport, 10, "上周", 11, DateTime{2026, 2, 27, 8, 0, 0}));
    ASSERT_EQ(stored(), 3);
    struct Case {
        const char* query;
        std::vector<const char*> shown;
        std::vector<const char*> hidden;
    };
    // Without a mode, "today" still finds the sport record. An empty query shows all time. The
    // game mode finds none, since all three records are sport.
    const Case cases[] = {
        {"?period=today", {"今天"}, {"周一", "上周"}},
        {"?mode=sport&period=week", {"今天", "周一"}, {"上周"}},
        {"?mode=sport&period=all", {"今天", "周一", "上周"}, {}},
        {"", {"今天", "周一", "上周"}, {}},
        {"?mode=game", {}, {"今天", "周一", "上周"}},
    };
    for (const Case& c : cases) {
        const std::string page = get(std::string("/qob/sslist.htm") + c.query).body;
        for (const char* name : c.shown)
            EXPECT_NE(page.find(std::string("<td>") + name), std::string::npos) << c.query;
        for (const char* name : c.hidden)
            EXPECT_EQ(page.find(std::string("<td>") + name), std::string::npos) << c.query;
    }
}

TEST_F(SiteServer, PublicationsPerAddressAndMinuteAreLimited) {
    // A limit of 2 per minute, with the client address taken from X-Forwarded-For.
    start({"--clock", "2026-3-4 12:00:00", "--publications-per-minute", "2", "--trust-proxy"});
    const std::string record = played(kModeGame, 20, "小明", 12);
    const std::vector<std::pair<std::string, std::string>> from = {
        {"X-Forwarded-For", "198.51.100.7, 203.0.113.5"}};
    EXPECT_EQ(publish(record, from).header("x-qob-publication"), "accepted");
    // A repeat is not stored again but still counts toward the limit, so the third attempt is
    // refused.
    EXPECT_EQ(publish(record, from).header("x-qob-publication"), "already-published");
    const HttpReply third = publish(record, from);
    EXPECT_EQ(third.header("x-qob-publication"), "refused");
    EXPECT_NE(third.body.find("发布太频繁"), std::string::npos);
    // Another client behind the same proxy has its own count.
    EXPECT_EQ(publish(record, {{"X-Forwarded-For", "203.0.113.9"}}).header("x-qob-publication"),
              "already-published");
}

TEST_F(SiteServer, ServesTheGamesHelpPagesAndTellsItIsTheSite) {
    HttpReply ping = get(kSitePingPath);
    EXPECT_EQ(ping.status, 200);
    // The ping path, body and header use the kSitePing constants.
    EXPECT_EQ(ping.body, kSitePingBody);
    EXPECT_EQ(ping.header("x-qob-site"), kSitePingHeaderValue);

    for (const char* page : {"ssindex.htm", "ssrule.htm", "ssdownload.htm"}) {
        const HttpReply reply = get(std::string("/qob/") + page);
        EXPECT_EQ(reply.status, 200) << page;
        EXPECT_NE(reply.header("content-type").find("text/html"), std::string::npos);
        EXPECT_NE(reply.body.find("霁虹珠台 QOB"), std::string::npos) << page;
        EXPECT_NE(reply.body.find("这是霁虹珠台网站上的页面"), std::string::npos) << page;
        EXPECT_NE(reply.body.find("href=\"sslist.htm\""), std::string::npos) << page;
    }
    EXPECT_EQ(get("/qob/nothing.htm").status, 404);
    // A path that climbs out of /qob/ is answered as not found.
    EXPECT_EQ(get("/qob/../../etc/passwd").status, 404);
    EXPECT_EQ(httpRequest(site->port(), "/qob/sslist.htm", {}, "POST").status, 405);
    // HEAD is allowed on a page.
    EXPECT_EQ(httpRequest(site->port(), "/qob/ssrule.htm", {}, "HEAD").status, 200);
    // Nothing is published by a HEAD.
    const std::string record = played(kModeGame, 10, "小明", 13);
    // HEAD on the upload address is refused with 405, so it cannot publish.
    EXPECT_EQ(
        httpRequest(site->port(), targetOf(uploadAddress(site->baseUrl(), record)), {}, "HEAD")
            .status,
        405);
    EXPECT_EQ(stored(), 0);
    // The root redirects to the site's index page.
    EXPECT_EQ(get("/").header("location"), "/qob/ssindex.htm");
}

// The ranking's row of a name, from its rank to the end of its row.
std::string rowOf(const std::string& page, const std::string& name) {
    // The name cell begins "<td>name<br>". The row runs from the "<tr>" before that cell to the
    // "</tr>" after it. An absent name gives the empty text.
    const std::size_t at = page.find("<td>" + name + "<br>");
    if (at == std::string::npos) return {};
    const std::size_t start = page.rfind("<tr>", at);
    return page.substr(start, page.find("</tr>", at) - start);
}

// The record with its log piece replaced; without one when `log` is empty.
std::string withLog(const std::string& record, const std::string& log) {
    // When the record has no log piece, find returns npos and the whole record is kept. The record
    // is not resealed, and a record with its log dropped is still accepted, as a test below shows.
    const std::string kept = record.substr(0, record.find("|log="));
    return log.empty() ? kept : kept + formatExtras({{kLogKey, log}});
}

// A new folder under the system's temporary folder, removed afterwards.
struct Scratch {
    Scratch() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "qob-replay.XXXXXX").string();
        // mkdtemp replaces the XXXXXX with a unique suffix and creates the folder. On failure
        // `folder` stays empty, which the tests assert against.
        if (mkdtemp(pattern.data()) != nullptr) folder = pattern;
    }
    ~Scratch() {
        // The error_code overload keeps the destructor from throwing when removal fails.
        std::error_code ignored;
        if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
    }
    const std::filesystem::path& path() const { return folder; }
    std::filesystem::path folder;
};

// An ordinary game's log replays on the outcomes its game reported: 规则核对, never more.
TEST_F(SiteServer, RecordsWhoseLogReplaysAreMarkedRulesChecked) {
    // Every publication that follows is expected to be accepted, so a limit of 0 here lets any
    // number through.
    start({"--clock", "2026-3-4 12:00:00", "--publications-per-minute", "0"});
    Scratch scratch;
    ASSERT_FALSE(scratch.path().empty());
    std::vector<RecordedGame> games;
    for (const GameKind kind : kGameKinds) {
        // Names run 复盘1, 复盘2 and on, in the order of kGameKinds, so a name identifies its kind
        // later.
        const std::string name = "复盘" + std::to_string(games.size() + 1);
        RecordedGame r = recordGame(kind, scratch.path(), name);
        ASSERT_TRUE(r.played) << describe(kind);
        const HttpReply reply = publish(r.text);
        EXPECT_EQ(reply.header("x-qob-publication"), "accepted") << describe(kind) << reply.body;
        // A log that replays earns the rules-checked mark and never the replay-verified one, which
        // is kept for challenges.
        EXPECT_NE(reply.body.find("<b>规则核对</b>"), std::string::npos) << describe(kind);
        EXPECT_EQ(reply.body.find("<b>复盘验证</b>"), std::string::npos) << describe(kind);
        const std::string page = get(std::string("/qob/sslist.htm?mode=") + modeOf(kind)).body;
        EXPECT_NE(rowOf(page, name).find("<td align=\"center\">规则核对</td>"), std::string::npos)
            << describe(kind) << ": " << rowOf(page, name);
        games.push_back(std::move(r));
    }

    // The game still running saved once more, a record of its own, and published without
    // its log: listed, unverified.
    const auto running = std::find_if(games.begin(), games.end(), [](const RecordedGame& r) {
        // The game whose player has no final record yet is the one still running.
        return !r.played->player.record();
    });
    ASSERT_NE(running, games.end());
    // The clock moves on a minute, and the name and file the save will ask for are queued on the
    // window before RecFileSave writes a new record.
    running->played->window.clock.minute += 1;
    running->played->window.inputs.push_back("无记录");
    running->played->window.files.push_back((scratch.path() / "again.rec").string());
    running->files->RecFileSave();
    const std::string again = readRecordFile((scratch.path() / "again.rec").string()).text;
    const HttpReply unverified = publish(withLog(again, ""));
    EXPECT_EQ(unverified.header("x-qob-publication"), "accepted") << unverified.body;
    // Without a log the record is listed, but the reply says the site did not replay it, and its
    // mark cell stays empty.
    EXPECT_NE(unverified.body.find("网站没有重放它"), std::string::npos);
    std::string page = get("/qob/sslist.htm?mode=sport").body;
    EXPECT_NE(rowOf(page, "无记录").find("<td align=\"center\"></td>"), std::string::npos)
        << rowOf(page, "无记录");

    // verified=1: the verified records alone, the filters kept in the links.
    page = get("/qob/sslist.htm?mode=sport&period=all&verified=1").body;
    EXPECT_EQ(rowOf(page, "无记录"), "");
    // 复盘4 is expected among the sport records that carry a mark.
    EXPECT_NE(rowOf(page, "复盘4"), "");
    EXPECT_NE(page.find("<b>只看复盘过的</b>"), std::string::npos);
    // The link to another mode keeps period and verified, with '&' escaped as &amp;.
    EXPECT_NE(page.find("href=\"sslist.htm?mode=lim&amp;period=all&amp;verified=1\""),
              std::string::npos);
    page = get("/qob/sslist.htm?verified=1").body;
    for (std::size_t k = 1; k <= games.size(); ++k)
        EXPECT_NE(rowOf(page, "复盘" + std::to_string(k)), "") << k;
    // One row per recorded game, plus the unverified save.
    EXPECT_EQ(stored(), static_cast<std::int64_t>(games.size()) + 1);

    // The whole "lim" game's record with a log the rules cannot follow to it: refused with
    // its reason (before the site looks for the record among those it has), nothing stored.
    const std::string& lim = games.front().text;
    const std::string log = *findExtra(lim, kLogKey);
    // The lim game is the first of kGameKinds and must have run all kLimRounds, so its log is
    // complete.
    ASSERT_EQ(games.front().played->player.record()->roundNo, kLimRounds);
    std::string lastTile = log;
    // The last logged outcome is flipped between '1' and '2'.
    lastTile.back() = log.back() == '1' ? '2' : '1';
    // The first four log characters are replayed alone, giving the board just before the first
    // click.
    const ReplayResult first = replayGame(kModeLim, log.substr(0, 4));
    std::string refusedClick = log;
    // Every tile whose group has fewer than 3 bubbles is written as the first click, and the last
    // such tile stays. Tile i lies in column i % 7 + 1 and row i / 7 + 1; for example, i = 9 is
    // column 3, row 2.
    for (int i = 0; i < kTileCount; ++i)
        if (groupAt(first.state.board, i % 7 + 1, i / 7 + 1).size() < 3)
            refusedClick[4] = logSymbol(i);
    const struct {
        const char* what;
        std::string log;
        const char* reason;
    } cases[] = {
        {"one logged outcome changed", lastTile, "复盘结果与成绩不符：棋盘第"},
        {"a click the board does not allow", refusedClick, "点击的泡泡不足3个相连"},
        {"a step after the end", log + "A", "之后却还有记录"},
    };
    for (const auto& c : cases) {
        const HttpReply reply = publish(withLog(lim, c.log));
        EXPECT_EQ(reply.header("x-qob-publication"), "refused") << c.what;
        EXPECT_NE(reply.body.find(c.reason), std::string::npos) << c.what << ": " << reply.body;
    }
    // The three refused logs add nothing to the count.
    EXPECT_EQ(stored(), static_cast<std::int64_t>(games.size()) + 1);
}

// The tests' sites run on UTC's days.
const char* const kToday = "2026-03-04";

// A text field of the challenge's JSON answer.
std::string jsonField(const std::string& body, const std::string& key) {
    // Takes the characters between "\"key\":\"" and the next quote.
    return between(body, "\"" + key + "\":\"", "\"");
}

TEST_F(SiteServer, TheDaysSeedIsTheSitesAndNoFutureDayIsShown) {
    const HttpReply today = get("/qob/challenge");
    ASSERT_EQ(today.status, 200) << today.body;
    EXPECT_EQ(today.header("content-type"), "application/json");
    EXPECT_EQ(jsonField(today.body, "date"), kToday);
    EXPECT_EQ(jsonField(today.body, "timeZone"), "UTC");
    const std::string seed = jsonField(today.body, "seed");
    // The seed served for the date must be one DailyChallenge accepts for that date.
    EXPECT_TRUE(DailyChallenge::from(kToday, seed)) << today.body;
    const HttpReply past = get("/qob/challenge?date=2026-03-03");
    EXPECT_EQ(past.status, 200);
    EXPECT_TRUE(DailyChallenge::from("2026-03-03", jsonField(past.body, "seed")));
    // Each day has a seed of its own.
    EXPECT_NE(jsonField(past.body, "seed"), seed);
    const HttpReply future = get("/qob/challenge?date=2026-03-05");
    // A day after the site's today is not found, and no seed appears in the reply.
    EXPECT_EQ(future.status, 404);
    EXPECT_EQ(future.body.find("seed"), std::string::npos);
    // A date without zero padding is refused as a bad request.
    EXPECT_EQ(get("/qob/challenge?date=2026-3-3").status, 400);

    // Another instance on the same database, and this one started again: the same seed.
    SiteProcess other(database.address(), kClock);
    ASSERT_TRUE(other.isRunning()) << other.log();
    EXPECT_EQ(jsonField(httpRequest(other.port(), "/qob/challenge").body, "seed"), seed);
    start(kClock);
    EXPECT_EQ(jsonField(get("/qob/challenge").body, "seed"), seed);
    // Another database holds a key of its own.
    TestDatabase elsewhere;
    SiteProcess stranger(elsewhere.address(), kClock);
    ASSERT_TRUE(stranger.isRunning()) << stranger.log();
    // A fresh database gets a key of its own, and so a different seed.
    EXPECT_NE(jsonField(httpRequest(stranger.port(), "/qob/challenge").body, "seed"), seed);
}

TEST_F(SiteServer, AChallengePlayedByTheToolIsProvedAndRankedOnItsDay) {
    start({"--clock", "2026-3-4 12:00:00", "--publications-per-minute", "0"});
    Scratch scratch;
    ASSERT_FALSE(scratch.path().empty());
    // Played as the game plays it, for the largest groups and at random, on the site's seed.
    const auto play = [&](const std::string& file, const std::vector<std::string>& options) {
        std::vector<std::string> arguments = {QOB_PLAY_CHALLENGE_PROGRAM, site->baseUrl(),
                                              (scratch.path() / file).string(), "--clock",
                                              "2026-3-4 11:00:00"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        std::string output;
        EXPECT_EQ(runProgram(arguments, output), 0) << output;
        return readRecordFile((scratch.path() / file).string()).text;
    };
    const std::string largest = play("largest.rec", {"--name", "挑战者"});
    const std::string random = play("random.rec", {"--strategy", "random", "--rng", "3"});
    // The record carries the day it was played for.
    ASSERT_EQ(findExtra(largest, kDayKey), kToday);

    for (const std::string* record : {&largest, &random}) {
        const HttpReply reply = publish(*record);
        EXPECT_EQ(reply.header("x-qob-publication"), "accepted") << reply.body;
        EXPECT_NE(reply.body.find("每日挑战 2026-03-04"), std::string::npos) << reply.body;
        // A challenge's log is replayed on the day's seed, which earns the replay-verified mark.
        EXPECT_NE(reply.body.find("<b>复盘验证</b>"), std::string::npos) << reply.body;
    }
    const std::string day = get("/qob/sslist.htm?mode=challenge").body;
    EXPECT_NE(rowOf(day, "挑战者").find("<td align=\"center\">复盘验证</td>"), std::string::npos)
        << day;
    // The random run is given no --name and is listed under the tool's name.
    EXPECT_NE(rowOf(day, "qob-play-challenge"), "") << day;
    // Naming today's date explicitly gives the same page as the default.
    EXPECT_EQ(get("/qob/sslist.htm?mode=challenge&date=2026-03-04").body, day);
    // A 限次模式 game too, with the same mark in its mode's ranking.
    EXPECT_NE(rowOf(get("/qob/sslist.htm?mode=lim").body, "挑战者").find("复盘验证"),
              std::string::npos);
    // Yesterday's challenge ranking does not list today's player.
    EXPECT_EQ(get("/qob/sslist.htm?mode=challenge&date=2026-03-03").body.find("挑战者"),
              std::string::npos);

    // Changed and resealed, or played under another day's seed: refused, nothing stored.
    const std::string log = *findExtra(largest, kLogKey);
    // The first click moved to a tile of the day's first board that takes no group (any
    // tile of the clicked group would give the same game, and the same record).
    const std::optional<DailyChallenge> today =
        DailyChallenge::from(kToday, jsonField(get("/qob/challenge").body, "seed"));
    ASSERT_TRUE(today);
    // The opening is replayed on today's challenge, so the board is the one the day deals.
    const ReplayResult dealt = replayGame(kModeLim, log.substr(0, 4), today);
    std::string click = log;
    for (int i = 0; i < kTileCount; ++i)
        if (groupAt(dealt.state.board, i % 7 + 1, i / 7 + 1).size() < 3) click[4] = logSymbol(i);
    // Fails if no tile other than the logged first click could be found.
    ASSERT_NE(click, log);
    std::string tile = log;
    // The first tile digit after the opening and first click is flipped between '1' and '2'.
    const std::size_t firstTile = log.find_first_of("1234567", 5);
    tile[firstTile] = log[firstTile] == '1' ? '2' : '1';
    const std::string yesterday = play("yesterday.rec", {"--date", "2026-03-03"});
    // Yesterday's record relabelled as today's and resealed, so the seal holds and only the replay
    // on today's seed can reject it.
    std::vector<std::string> asToday = fieldsOf(yesterday);
    for (std::string& piece : asToday)
        if (piece.rfind("day=", 0) == 0) piece = std::string("day=") + kToday;
    const struct {
        const char* what;
        std::string record;
        const char* reason;
    } cases[] = {
        {"a click changed", withLog(largest, click), "点击的泡泡不足3个相连"},
        {"a logged outcome changed", withLog(largest, tile), "不是这一天的挑战发出的"},
        {"another day's clicks named today", resealed(asToday), "不是这一天的挑战发出的"},
    };
    for (const auto& c : cases) {
        const HttpReply reply = publish(c.record);
        EXPECT_EQ(reply.header("x-qob-publication"), "refused") << c.what;
        EXPECT_NE(reply.body.find(c.reason), std::string::npos) << c.what << ": " << reply.body;
    }
    // Only the two records the tool produced are stored.
    EXPECT_EQ(stored(), 2);
    // Yesterday's own challenge is still open today.
    EXPECT_EQ(publish(yesterday).header("x-qob-publication"), "accepted");
}

TEST_F(SiteServer, LogsALineForEachRequest) {
    get("/qob/ssrule.htm");
    get("/qob/list/?act=viewform&reccode=" + std::string(500, 'Q'));
    // The process is stopped before its log is read, so every request's line is in it.
    site->stop();
    const std::string log = site->log();
    EXPECT_NE(log.find(" 127.0.0.1 GET /qob/ssrule.htm 200 "), std::string::npos) << log;
    // The long target is shortened in the log. Its size is 10 for "/qob/list/" plus 13 for
    // "?act=viewform" plus 9 for "&reccode=" plus 500 'Q's, which is 532.
    EXPECT_NE(log.find("QQQQ...(532 bytes) 200 "), std::string::npos) << log;
}

}  // namespace
}  // namespace qob::test
