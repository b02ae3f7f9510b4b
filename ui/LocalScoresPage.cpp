/*
 * Builds the HTML body of the player's local scores page from a LocalTable and a LocalScoresView,
 * then splices it into a help-page frame. localScoresBody writes a heading, an optional line
 * giving the latest game's place, the file notice, one section per mode from modeSection, closing
 * notes and the file path. framedPage puts that body between the frame's body marks. Names, modes,
 * the notice and the path are HTML-escaped before they go in.
 */
#include "LocalScoresPage.h"

#include <QDir>
#include <cmath>

namespace qob {

namespace {

// The frame's text between these two marks is replaced, while both marks themselves stay in the
// page.
const char* const kBodyStart = "<!--qob:body-->";
const char* const kBodyEnd = "<!--/qob:body-->";
// The row of the game just entered.
const char* const kLatestRow = "#fff1c4";

QString esc(const std::string& text) {
    return QString::fromStdString(text).toHtmlEscaped();
}

QString shownName(const std::string& name) {
    // An empty name shows as a fixed placeholder; every other name is escaped.
    return name.empty() ? QStringLiteral("无名氏") : esc(name);
}

QString dateOf(const DateTime& when) {
    // Parts are not zero-padded, so month 3 and day 7 come out as "3" and "7".
    return QStringLiteral("%1-%2-%3").arg(when.year).arg(when.month).arg(when.day);
}

QString modeSection(const LocalTable& table, const char* mode, const LocalScoresView& view) {
    const LocalModeTable& t = table.mode(mode);
    QString out = QStringLiteral("<p class=\"h2\">%1</p>\n").arg(modeCaption(mode));
    if (t.gamesPlayed == 0)
        return out + QStringLiteral("<p class=\"note\">还没有玩完的一局。</p>\n");

    out += QStringLiteral("<p>玩完 <b>%1</b> 局，平均 <b>%2</b> 分")
               .arg(t.gamesPlayed)
               .arg(std::llround(table.average(mode).value_or(0)));
    if (const auto week = table.bestOfWeek(mode, view.today))
        out += QStringLiteral("，近七天最好 <b>%1</b> 分").arg(*week);
    out += QStringLiteral("。</p>\n");

    // The fourth column shows level numbers for sport and round numbers for every other mode.
    const bool levels = std::string_view(mode) == "sport";
    out += QStringLiteral(
               "<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"3\">\n"
               "<tr><th width=\"13%\">名次</th><th width=\"42%\">称呼<br>日期</th>"
               "<th width=\"22%\">总分</th><th width=\"23%\">%1<br>消珠</th></tr>\n")
               .arg(levels ? QStringLiteral("关数") : QStringLiteral("轮数"));
    bool marked = false;
    for (std::size_t i = 0; i < t.best.size(); ++i) {
        const LocalEntry& e = t.best[i];
        // At most one row is highlighted: the first whose 1-based place equals latestPlace in
        // latestMode and whose entry equals view.latest. For example, latestPlace 3 marks index 2
        // only if that entry is the latest game.
        const bool latest = !marked && view.latestPlace > 0 && view.latestMode == mode &&
                            static_cast<int>(i) + 1 == view.latestPlace && e == view.latest;
        marked = marked || latest;
        const QString colour =
            latest ? QStringLiteral(" bgcolor=\"%1\"").arg(QLatin1String(kLatestRow)) : QString();
        out +=
            QStringLiteral(
                "<tr><td align=\"center\"%1>%2</td><td%1>%3<br><span class=\"date\">%4</span>"
                "</td><td align=\"right\"%1>%5</td><td align=\"right\"%1>%6<br>%7</td></tr>\n")
                // One pass: a "%1" in a player's name stays as it is.
                .arg(colour, QString::number(i + 1), shownName(e.playerName), dateOf(e.endTime),
                     QString::number(e.totalScore), QString::number(levels ? e.levelNo : e.roundNo),
                     QString::number(e.tilesCleared));
    }
    return out + QStringLiteral("</table>\n");
}

}  // namespace

QString modeCaption(const std::string& gameMode) {
    if (gameMode == "game") return QStringLiteral("常规模式");
    if (gameMode == "sport") return QStringLiteral("过关模式");
    if (gameMode == "lim") return QStringLiteral("限次模式");
    return esc(gameMode);
}

QString localScoresBody(const LocalTable& table, const LocalScoresView& view) {
    QString out = QStringLiteral("<p class=\"h1\">本机成绩</p>\n");
    if (view.latestPlace > 0)
        out += QStringLiteral("<p><b>刚玩完的一局是%1本机第 %2 名！</b></p>\n")
                   .arg(modeCaption(view.latestMode), QString::number(view.latestPlace));
    if (!view.notice.isEmpty())
        out += QStringLiteral("<p style=\"color: #8a3a3a;\">%1</p>\n")
                   .arg(view.notice.toHtmlEscaped());
    out += QStringLiteral(
        "<p>在这台电脑上玩完的每一局，游戏都自动记在这里，不用保存，也不用联网。</p>\n");
    // The board's mode comes first only when the table keeps it; the loop then skips it so it is
    // not shown twice. Otherwise every mode appears in kModes order.
    if (LocalTable::keepsMode(view.firstMode))
        out += modeSection(table, view.firstMode.c_str(), view);
    for (const char* mode : LocalTable::kModes)
        if (mode != view.firstMode) out += modeSection(table, mode, view);
    out += QStringLiteral(
        "<p class=\"note\">记下的是按规则结束的局：时间用完、没有可消的珠子、180 步走完；"
        "中途重新开始的一局不记。各模式列出最好的 10 局。</p>\n"
        "<p class=\"note\">本机成绩只记在这台电脑上，没有加封，不能发布，也不参加排名。"
        "要登上网站的排行榜，请保存成绩记录再发布，见 <a href=\"sslist.htm\">排行榜</a>。</p>\n");
    if (!view.filePath.isEmpty())
        out += QStringLiteral("<p class=\"note\">成绩表存放在 %1</p>\n")
                   .arg(QDir::toNativeSeparators(view.filePath).toHtmlEscaped());
    return out;
}

QString framedPage(const QString& frame, const QString& body) {
    const qsizetype start = frame.indexOf(QLatin1String(kBodyStart));
    const qsizetype end = frame.indexOf(QLatin1String(kBodyEnd));
    // A missing mark, or an end mark before the start mark, gives the body wrapped in a bare html
    // page.
    if (start < 0 || end < start)
        return QStringLiteral("<html><body>") + body + QStringLiteral("</body></html>");
    const qsizetype from = start + qsizetype(qstrlen(kBodyStart));
    // "A<!--qob:body-->old<!--/qob:body-->B" becomes "A<!--qob:body-->", a newline, the body, then
    // "<!--/qob:body-->B".
    return frame.left(from) + QLatin1Char('\n') + body + frame.mid(end);
}

}  // namespace qob
