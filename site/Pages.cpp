/*
 * Builds the site's HTML from the game's own help pages. The constructor reads the three help
 * pages once and swaps each one's online mark for a note that points to the ranking. It also
 * splits sslist.htm at its body marks into a head and a tail that frame every generated page.
 * ranking, challengeRanking, answer and notice each assemble a body from plain HTML strings and
 * hand it to framed. framed wraps the body in that head and tail and, for pages served below
 * /qob/, prefixes the relative links.
 */
#include "Pages.h"

#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>

#include "GameState.h"
#include "SiteTime.h"
#include "WebText.h"

namespace qob::site {

namespace {

// Served by name through helpPage; the constructor requires each of these to exist in the folder
// and to carry kOnlineMark, or it throws.
const char* const kHelpNames[] = {"ssindex.htm", "ssrule.htm", "ssdownload.htm"};
// Read only for its frame: the part between kBodyStart and kBodyEnd is dropped, and each generated
// body takes its place.
const char* const kListName = "sslist.htm";
// The game's help pages are a few KiB; nothing near this is one.
constexpr std::streamoff kPageLimit = 1024 * 1024;

// Replaces kOnlineMark in each help page, so the copies the site serves point readers to the
// ranking.
const char* const kOnlineLine =
    "<p class=\"note\">这是霁虹珠台网站上的页面。最新的名次请看 <a "
    "href=\"sslist.htm\">排行榜</a>。</p>";

// Reads the whole file as bytes and takes its length from the write position after the copy; a
// file that cannot be opened, or one longer than kPageLimit, ends in std::runtime_error.
std::string readPage(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the page " + path.string());
    std::ostringstream text;
    text << in.rdbuf();
    if (static_cast<std::streamoff>(text.tellp()) > kPageLimit)
        throw std::runtime_error("the page " + path.string() + " is too large");
    return text.str();
}

// Position of the first occurrence of `mark`; a page without it makes construction fail, with the
// path and the mark in the message.
std::size_t findMark(const std::string& page, const char* mark, const std::filesystem::path& path) {
    const std::size_t at = page.find(mark);
    if (at == std::string::npos)
        throw std::runtime_error("the page " + path.string() + " lacks the mark " + mark);
    return at;
}

// The word for the period= query value; Period::All, and any value outside the three, gives "all".
std::string periodWord(Period period) {
    switch (period) {
        case Period::Today:
            return "today";
        case Period::Week:
            return "week";
        case Period::All:
            break;
    }
    return "all";
}

// A ranking URL that keeps the other filters; ampersands are written as &amp; because the link
// lands inside an href attribute. For example, an empty mode, Period::Week and onlyVerified give
// "sslist.htm?period=week&amp;verified=1", with no mode= at all.
std::string rankingLink(const std::string& mode, Period period, bool onlyVerified) {
    std::string link = "sslist.htm?";
    if (!mode.empty()) link += "mode=" + mode + "&amp;";
    link += "period=" + periodWord(period);
    return onlyVerified ? link + "&amp;verified=1" : link;
}

// The option in force is shown bold and unlinked, so each filter row shows the current value,
// while the other options link to their settings.
std::string choice(bool chosen, const std::string& link, const std::string& text) {
    if (chosen) return "<b>" + text + "</b>";
    return "<a href=\"" + link + "\">" + text + "</a>";
}

const char* const kSeparator = " &nbsp;|&nbsp; ";

std::string challengeLink(const std::string& day) {
    return "sslist.htm?mode=challenge&amp;date=" + day;
}

// The modes (none chosen on a challenge's page), and a line for the daily challenge.
std::string modeChoices(const std::string& onlyMode, Period period, bool onlyVerified,
                        bool challenge) {
    // The paragraph is left open: filters and challengeRanking append their own rows after it and
    // close it with </p>.
    std::string out = "<p class=\"nav\">模式：";
    out += choice(!challenge && onlyMode.empty(), rankingLink("", period, onlyVerified), "全部");
    for (const char* mode : {kModeGame, kModeSport, kModeLim}) {
        out += kSeparator;
        out += choice(!challenge && onlyMode == mode, rankingLink(mode, period, onlyVerified),
                      Pages::modeName(mode));
    }
    out += "<br>每日挑战：";
    // On a challenge page the caller appends the day links after "每日挑战："; elsewhere a plain link
    // to today's challenge follows.
    return challenge ? out : out + choice(false, "sslist.htm?mode=challenge", "今天的排名");
}

std::string filters(const RankingView& view) {
    const char* const separator = kSeparator;
    std::string out = modeChoices(view.onlyMode, view.period, view.onlyVerified, false);
    out += "<br>时间：";
    const std::pair<Period, const char*> periods[] = {
        {Period::Today, "今天"}, {Period::Week, "本周"}, {Period::All, "全部"}};
    // `first` puts the separator only between the three periods, never before the first one.
    bool first = true;
    for (const auto& [period, name] : periods) {
        if (!first) out += separator;
        first = false;
        // Each period link keeps the chosen mode and proof filter, and the two proof links below
        // keep the mode and the period.
        out += choice(view.period == period, rankingLink(view.onlyMode, period, view.onlyVerified),
                      name);
    }
    out += "<br>成绩：";
    out += choice(!view.onlyVerified, rankingLink(view.onlyMode, view.period, false), "全部");
    out += separator;
    out += choice(view.onlyVerified, rankingLink(view.onlyMode, view.period, true), "只看复盘过的");
    return out + "</p>\n";
}

// Text of the 核验 column; a record without a proof gets an empty cell.
std::string proofMark(Proof proof) {
    switch (proof) {
        case Proof::Replayed:
            return "复盘验证";
        case Proof::RulesChecked:
            return "规则核对";
        case Proof::None:
            break;
    }
    return "";
}

// What the marks say: the one footnote of every ranking.
const char* const kMarksNote =
    "“复盘验证”：每日挑战的成绩，网站用当天自己抽出的棋盘和新泡泡，按游戏规则把对局记录一步一步"
    "重放，结果与成绩完全一致。“规则核对”：网站按游戏规则重放了对局记录，每一步都合规则，结果与成绩"
    "一致；但其中的棋盘和新泡泡是玩家的游戏自己抽的，网站无法核实。没有标记的成绩没有带对局记录。";

// When the record was published, in the site's time: "12-14 09:30".
std::string publishedWhen(const std::string& publishedAt) {
    // A publishedAt that does not parse is shown as it stands, escaped. Otherwise the UTC moment
    // is turned into the site's local time, and substr(5, 11) drops the year and its dash from the
    // sortable text, keeping month to minute.
    const std::optional<DateTime> utc = parseSortable(publishedAt);
    if (!utc) return htmlEscape(publishedAt);
    return sortableText(localDateTime(utcMoment(*utc))).substr(5, 11);
}

// An empty name shows as "无名氏"; any other name is escaped.
std::string shownName(const std::string& name) {
    return name.empty() ? std::string("无名氏") : htmlEscape(name);
}

// A table of ranked records. `when` is the column under the name: the day a mode's record
// was played, or when a challenge was published.
std::string scoreTable(const std::vector<RankedScore>& rows, bool levels, const char* whenTitle,
                       const std::function<std::string(const RankedScore&)>& when) {
    // Narrow enough for the game's side panel, five columns and all.
    std::string out = "<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\n";
    // The same widths in every table, so that they line up.
    out += std::string("<tr><th width=\"12%\">名次</th><th width=\"38%\">称呼<br>") + whenTitle +
           "</th><th width=\"20%\">总分</th><th width=\"16%\">" + (levels ? "关数" : "轮数") +
           "<br>消珠</th><th width=\"14%\">核验</th></tr>\n";
    // Ranks are printed as the rows carry them, so the table keeps the storage's order and
    // numbering. `when` output goes in as is, and both callers return escaped text. `levels` picks
    // levelNo or roundNo for the second number, matching the header.
    for (const RankedScore& r : rows) {
        out += "<tr><td align=\"center\">" + std::to_string(r.rank) + "</td><td>" +
               shownName(r.playerName) + "<br><span class=\"date\">" + when(r) +
               "</span></td><td align=\"right\">" + std::to_string(r.totalScore) +
               "</td><td align=\"right\">" + std::to_string(levels ? r.levelNo : r.roundNo) +
               "<br>" + std::to_string(r.tilesCleared) + "</td><td align=\"center\">" +
               proofMark(r.proof) + "</td></tr>\n";
    }
    return out + "</table>\n";
}

// One heading per mode, followed by either the table or a note when the mode has no records yet.
std::string modeTable(const ModeRanking& ranking) {
    std::string out = "<p class=\"h2\">" + Pages::modeName(ranking.gameMode) + "</p>\n";
    if (ranking.rows.empty()) return out + "<p class=\"note\">还没有成绩。</p>\n";
    // Only kModeSport counts levels. The date shown is the first ten characters of playedAt,
    // escaped.
    return out +
           scoreTable(ranking.rows, ranking.gameMode == kModeSport, "日期",
                      [](const RankedScore& r) { return htmlEscape(r.playedAt.substr(0, 10)); });
}

}  // namespace

// The help pages are read first. Any missing file or mark throws out of the constructor, so a
// Pages object exists only with all four pages loaded. Only the first kOnlineMark in each help
// page is replaced.
Pages::Pages(const std::filesystem::path& folder) {
    for (const char* name : kHelpNames) {
        const std::filesystem::path path = folder / name;
        std::string page = readPage(path);
        const std::size_t at = findMark(page, kOnlineMark, path);
        page.replace(at, std::string_view(kOnlineMark).size(), kOnlineLine);
        help_.emplace_back(name, std::move(page));
    }
    const std::filesystem::path path = folder / kListName;
    const std::string list = readPage(path);
    const std::size_t start = findMark(list, kBodyStart, path);
    const std::size_t end = findMark(list, kBodyEnd, path);
    // Both marks are searched from the page's start, so an end mark ahead of the start mark would
    // leave a negative body; such a page is refused.
    if (end < start) throw std::runtime_error("the marks of " + path.string() + " are reversed");
    frameHead_ = list.substr(0, start);
    frameTail_ = list.substr(end + std::string_view(kBodyEnd).size());
    // The frame wraps pages that are themselves online, so the mark is dropped from the head
    // rather than replaced; the tail is not searched for it.
    const std::size_t online = frameHead_.find(kOnlineMark);
    if (online != std::string::npos) frameHead_.erase(online, std::string_view(kOnlineMark).size());
}

// Linear search over the three stored pages. The pointer stays valid for the life of this object,
// since help_ is not changed after construction.
const std::string* Pages::helpPage(const std::string& name) const {
    for (const auto& [n, page] : help_)
        if (n == name) return &page;
    return nullptr;
}

std::string Pages::modeName(const std::string& gameMode) {
    if (gameMode == kModeGame) return "常规模式";
    if (gameMode == kModeSport) return "过关模式";
    if (gameMode == kModeLim) return "限次模式";
    // A mode other than the three known ones is returned unchanged.
    return gameMode;
}

std::string Pages::framed(const std::string& body, const std::string& up) const {
    std::string page = frameHead_ + body + frameTail_;
    // The links between the pages are relative to /qob/.
    const std::string link = "href=\"ss";
    // Every link starting href="ss gets `up` inserted after its six-character href=" prefix. With
    // up "../", href="ssrule.htm" becomes href="../ssrule.htm". The next search starts past the
    // inserted text and the matched prefix. This covers the frame's head and tail as well as the
    // body, and links such as qob:challenge are left alone.
    if (!up.empty())
        for (std::size_t at = page.find(link); at != std::string::npos;
             at = page.find(link, at + link.size() + up.size()))
            page.insert(at + 6, up);
    return page;
}

std::string Pages::ranking(const RankingView& view) const {
    // Served at /qob/ itself, so its links need no prefix.
    std::string body = "<p class=\"h1\">排行榜</p>\n" + filters(view);
    for (const ModeRanking& mode : view.modes)
        body += modeTable(mode);
    body += std::string("<p class=\"note\">每种模式列出总分最高的 50 份成绩。") + kMarksNote +
            "怎样发布成绩，请看 <a href=\"ssrule.htm\">游戏规则</a>。</p>\n";
    return framed(body, "");
}

std::string Pages::challengeRanking(const ChallengeView& view) const {
    std::string body = "<p class=\"h1\">每日挑战 " + htmlEscape(view.day) + "</p>\n" +
                       modeChoices("", Period::All, false, true);
    // view.day must parse as a day, because the optional is dereferenced without a check.
    const DateTime day = *DateTime::parseDay(view.day);
    body += choice(false, challengeLink(addDays(day, -1).dayText()), "前一天");
    // Days are compared as YYYY-MM-DD strings, whose text order is their calendar order. A
    // next-day link therefore appears only before today and never leads past it.
    if (view.day < view.today)
        body += kSeparator + choice(false, challengeLink(addDays(day, 1).dayText()), "后一天");
    body +=
        kSeparator + choice(view.day == view.today, challengeLink(view.today), "今天") + "</p>\n";
    // A day after the site's today shows a not-started note instead of a table.
    if (view.day > view.today)
        body += "<p class=\"note\">这一天的挑战还没有开始。</p>\n";
    else if (view.rows.empty())
        body += "<p class=\"note\">这一天的挑战还没有成绩。</p>\n";
    else
        body += scoreTable(view.rows, false, "发布",
                           [](const RankedScore& r) { return publishedWhen(r.publishedAt); });
    body +=
        "<p class=\"note\">每天一局限次模式：同一天里，所有玩家的棋盘和落下的新泡泡都一样，"
        "由网站抽出。当天和第二天可以发布，列出总分最高的 50 份。" +
        std::string(kMarksNote) +
        "在游戏里点 <a href=\"qob:challenge\">开始今天的每日挑战</a>（Ctrl+D）。</p>\n";
    return framed(body, "");
}

std::string Pages::answer(const Answer& a) const {
    const Publication& p = a.publication;
    const std::string mode = modeName(p.gameMode);
    const bool challenge = !p.challengeDay.empty();
    // A place: exact, or far down a long ranking, the share it is within.
    const auto place = [](const Placing& placing) {
        // A positive rank is shown exactly. Rank 0 falls back to the share, so rank 0 with
        // topPercent 5 reads 前 <b>5%</b>.
        if (placing.rank > 0) return "第 <b>" + std::to_string(placing.rank) + "</b> 名";
        return "前 <b>" + std::to_string(placing.topPercent) + "%</b>";
    };
    // A challenge ranks among the day's, and in its mode.
    const std::string where = challenge ? "每日挑战 " + p.challengeDay : mode;
    // For a challenge, the day's placing comes first, followed by the placing within its mode in
    // parentheses.
    const std::string rank =
        challenge ? place(p.dayPlacing) + "（" + mode + "中" + place(p.placing) + "）"
                  : place(p.placing);
    const std::string toRanking =
        challenge
            ? "<p><a href=\"" + challengeLink(p.challengeDay) + "\">查看这一天的每日挑战</a></p>\n"
            : "<p><a href=\"sslist.htm?mode=" + p.gameMode + "&amp;period=all\">查看" + mode +
                  "排行榜</a></p>\n";
    std::string proof;
    // Only an accepted record shows this proof paragraph; the repeat and refusal answers leave it
    // out.
    switch (a.proof) {
        case Proof::Replayed:
            proof =
                "<p>网站用这一天自己抽出的棋盘和新泡泡，按游戏规则重放了这局的对局记录，结果与"
                "成绩一致：这份成绩标为<b>复盘验证</b>。</p>\n";
            break;
        case Proof::RulesChecked:
            proof =
                "<p>网站按游戏规则重放了这局的对局记录，每一步都合规则，结果与成绩一致：这份成绩"
                "标为<b>规则核对</b>。棋盘和新泡泡是你的游戏自己抽的；要让网站核实每一次抽取，"
                "请玩每日挑战。</p>\n";
            break;
        case Proof::None:
            proof = "<p class=\"note\">这份成绩没有带对局记录，网站没有重放它。</p>\n";
            break;
    }
    std::string body;
    switch (a.kind) {
        case Answer::Accepted:
            body = "<p class=\"h1\">成绩已发布</p>\n<p>谢谢！" + shownName(a.playerName) +
                   " 的成绩已登上排行榜：" + where + "，总分 " + std::to_string(a.totalScore) +
                   "，" + rank + "。</p>\n" + proof + toRanking;
            break;
        case Answer::AlreadyPublished:
            body = "<p class=\"h1\">这份成绩已经发布过</p>\n<p>同一份成绩记录只登榜一次。它在" +
                   where + "中排" + rank + "。</p>\n" + toRanking;
            break;
        case Answer::Refused:
            // The refusal reason is escaped, and the publication's fields are not used here.
            body = "<p class=\"h1\">成绩没有发布</p>\n<p>网站没有接受这份记录：</p>\n<p><b>" +
                   htmlEscape(a.reason) +
                   "</b></p>\n<p class=\"note\">只有游戏保存、没有改动过的成绩记录（.rec "
                   "文件）才能发布。</p>\n<p><a href=\"sslist.htm\">查看排行榜</a></p>\n";
            break;
    }
    // Answers are served at /qob/list/, one folder down, so every ss link gets the "../" prefix.
    return framed(body, "../");
}

std::string Pages::notice(const std::string& title, const std::string& text,
                          const std::string& up) const {
    // Title and text are escaped; `up` is passed straight to framed.
    return framed("<p class=\"h1\">" + htmlEscape(title) + "</p>\n<p>" + htmlEscape(text) +
                      "</p>\n<p><a href=\"ssindex.htm\">回到珠台之家</a></p>\n",
                  up);
}

}  // namespace qob::site
