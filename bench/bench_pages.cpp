// A page from the web as the side panel shows it: its markup bounded, parsed by the text
// document, the document bounded and laid out, all in one turn of the event loop; the time
// of one page is how long the window stands still for it. The hostile pages of the tests,
// pages aimed at the HTML parser, 120 pages drawn at random from hostile pieces, and the
// page that costs the layout most for what the cost model lets through.
#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QString>
#include <QTextDocument>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "DocumentLimits.h"
#include "MarkupLimits.h"

namespace {

using qob::limitDocument;
using qob::limitMarkup;

QString times(const QString& piece, int n) {
    return piece.repeated(n);
}

QString numbered(const QString& pattern, int n) {
    QString out;
    for (int k = 0; k < n; ++k)
        out += pattern.arg(k);
    return out;
}

// What the panel does with a page from the web before the window gets its turn again.
void showPage(const QString& html) {
    // The document is built and destroyed on every call, so parsing, bounding, layout and teardown
    // all fall inside the time of one page.
    QTextDocument doc;
    doc.setDocumentMargin(6);
    // The markup is bounded before the parser sees it, and the parsed document is bounded again
    // before any layout happens, so each page passes through both limits in that order.
    doc.setHtml(limitMarkup(html).html);
    limitDocument(doc, 388, 96);
    // Asking the layout for the document size makes the layout's work part of the measured page,
    // and DoNotOptimize keeps that call from being dropped.
    benchmark::DoNotOptimize(doc.documentLayout()->documentSize());
}

// Every hostile page but the limit tests starts with one ordinary paragraph ahead of the hostile
// part.
const QString kStart = QStringLiteral("<p>开头</p>");
// Each divisor below is the length of the repeated piece, so the page comes to about this many
// characters; for example, "<div>" is 5 characters, so kPageBytes / 5 pieces fill it.
constexpr int kPageBytes = 8 * 1024 * 1024;

// Each name is appended to "BM_HostilePage/" in main, giving one benchmark per page.
std::vector<std::pair<const char*, QString>> hostilePages() {
    return {
        {"22 nested tables", kStart + times(QStringLiteral("<table><tr><td>"), 22) + u'x' +
                                 times(QStringLiteral("</td></tr></table>"), 22)},
        {"20 000 nested lists", kStart + times(QStringLiteral("<ul><li>"), 20000) + u'x' +
                                    times(QStringLiteral("</li></ul>"), 20000)},
        {"20 000 nested elements in a script", kStart + QStringLiteral("<script>") +
                                                   times(QStringLiteral("<div>"), 20000) +
                                                   QStringLiteral("</script><p>后面</p>")},
        {"180 000 characters without a break",
         kStart + QStringLiteral("<p>") + QString(180000, u'a') + QStringLiteral("</p>")},
        {"20 000 items of one list", kStart + QStringLiteral("<ul>") +
                                         times(QStringLiteral("<li>项目</li>"), 20000) +
                                         QStringLiteral("</ul>")},
        {"20 000 images in one line", kStart + QStringLiteral("<p>") +
                                          times(QStringLiteral("<img width=10 height=10>"), 20000) +
                                          QStringLiteral("</p>")},
        {"10 000 paragraphs four tables deep", kStart +
                                                   times(QStringLiteral("<table><tr><td>"), 4) +
                                                   times(QStringLiteral("<p>一段话</p>"), 10000) +
                                                   times(QStringLiteral("</td></tr></table>"), 4)},
        {"margins past what the layout can count",
         kStart + times(QStringLiteral("<p style=\"margin-bottom:100000px\">x</p>"), 100) +
             times(QStringLiteral("<p style=\"line-height:100000px\">") +
                       times(QStringLiteral("字"), 200) + QStringLiteral("</p>"),
                   100)},
        {"spans of a million rows and columns",
         kStart + QStringLiteral("<table>") +
             times(QStringLiteral("<tr><td rowspan=1000000 colspan=1000000>x</td></tr>"), 1000) +
             QStringLiteral("</table>")},
        {"8 MiB of paragraphs",
         kStart + times(QStringLiteral("<p>普通的一段</p>"), kPageBytes / 24)},
        // The page tests of the limits.
        {"paragraphs deep in tables",
         QStringLiteral("<p>开头</p><table><tr><td>A</td><td><table><tr><td>") +
             times(QStringLiteral("<p>段落</p>"), 20000) +
             QStringLiteral("</td><td>C</td></tr></table></td></tr></table>")},
        {"20 000 tall paragraphs",
         times(QStringLiteral("<p style=\"margin-bottom:400px\">x</p>"), 20000)},
        {"300 rows of 64 columns",
         QStringLiteral("<table>") + times(QStringLiteral("<tr><td colspan=64>格</td></tr>"), 300) +
             QStringLiteral("</table>")},
        {"one paragraph of 200 000 words",
         QStringLiteral("<p>") + times(QStringLiteral("word "), 200000) + QStringLiteral("</p>")},
        {"spans across the cut",
         QStringLiteral("<table>") +
             times(QStringLiteral("<tr><td rowspan=3>跨</td><td>") +
                       times(QStringLiteral("<p>字</p>"), 40) + QStringLiteral("</td></tr>"),
                   400) +
             QStringLiteral("</table>")},
        // Aimed at an HTML parser rather than at the layout.
        {"8 MiB of nested elements",
         kStart + times(QStringLiteral("<div>"), kPageBytes / 5 - 1000)},
        {"8 MiB of unclosed inline elements",
         kStart + times(QStringLiteral("<font color=red>"), kPageBytes / 16)},
        {"200 open elements and 8 MiB of stray end tags",
         kStart + times(QStringLiteral("<span>"), 200) +
             times(QStringLiteral("</zz>"), kPageBytes / 5)},
        {"one element with 1 MiB of attributes", kStart + QStringLiteral("<p ") +
                                                     numbered(QStringLiteral("a%1=1 "), 100000) +
                                                     QStringLiteral(">x</p>")},
        {"8 MiB of misnested formatting",
         kStart + times(QStringLiteral("<b><p>x"), kPageBytes / 7)},
        {"8 MiB of links inside links",
         kStart + times(QStringLiteral("<a href=x>x"), kPageBytes / 11)},
        {"8 MiB of cells outside tables", kStart + times(QStringLiteral("<td>x"), kPageBytes / 5)},
        {"100 000 distinct unknown elements", kStart + numbered(QStringLiteral("<x%1>"), 100000)},
    };
}

// The pieces hostile pages are made of, each a function of a size drawn for it.
QString hostilePiece(std::mt19937& random) {
    // Kind 13 has no case of its own and falls to the default.
    std::uniform_int_distribution<int> kinds(0, 13);
    std::uniform_int_distribution<int> sizes(1, 20000);
    // The size is drawn before the kind, and one size serves whichever piece is chosen; the modulo
    // in some cases caps it, so n = 12345 gives 12345 % 40 = 25 nested tables in case 0.
    const int n = sizes(random);
    switch (kinds(random)) {
        case 0:
            // When n is a multiple of 40, no tables are made and the piece is only "x".
            return times(QStringLiteral("<table><tr><td>"), n % 40) + u'x';
        case 1:
            return times(QStringLiteral("<ul><li>"), n);
        case 2:
            return times(QStringLiteral("<div>"), n);
        case 3:
            // This makes up to 200 000 characters with no break in them.
            return QString(n * 10, u'a');
        case 4:
            return QStringLiteral("<ol>") + times(QStringLiteral("<li>项"), n);
        case 5:
            return times(QStringLiteral("<img width=30 height=30>"), n);
        case 6:
            return QStringLiteral("<table>") +
                   times(QStringLiteral("<tr><td rowspan=%1 colspan=%1>x").arg(n), n % 500);
        case 7:
            // The margin and the font size both take n pixels, up to 20000.
            return times(QStringLiteral("<p style=\"margin-top:%1px; font-size:%1px\">字").arg(n),
                         n % 2000);
        case 8:
            return times(QStringLiteral("<p>一段话</p>"), n);
        case 9:
            // The end tags close elements that the same page may never have opened.
            return times(QStringLiteral("</td></tr></table></li></ul></div>"), n % 100);
        case 10:
            return times(QStringLiteral("<b><i><font size=7>"), n % 3000);
        case 11:
            return times(QStringLiteral("</zz>"), n);
        case 12:
            // Each attribute is a bare name with no value, and there are at most 4999 of them.
            return QStringLiteral("<p ") + numbered(QStringLiteral("a%1 "), n % 5000) + u'>';
        default:
            return times(QStringLiteral("<td>") + times(QStringLiteral("word "), 20), n % 3000);
    }
}

std::vector<QString> randomHostilePages() {
    // The fixed seed makes every run draw the same 120 pages, so timings can be compared between
    // runs.
    std::mt19937 random(20);
    std::vector<QString> pages;
    for (int k = 0; k < 120; ++k) {
        QString page = kStart;
        // Each page gets between one and six pieces, appended after kStart.
        const int pieces = std::uniform_int_distribution<int>(1, 6)(random);
        for (int p = 0; p < pieces; ++p)
            page += hostilePiece(random);
        // Pages are cut to kPageBytes / 2 = 4 194 304 characters, and the cut can fall inside a
        // tag.
        pages.push_back(page.left(kPageBytes / 2));
    }
    return pages;
}

void BM_HostilePage(benchmark::State& state, const QString& html) {
    for (auto _ : state)
        showPage(html);
}

// All 120 in one pass; the counters give the slowest page and the mean.
void BM_RandomHostilePages(benchmark::State& state) {
    // The pages are made before the timed loop, so their construction is not counted.
    const std::vector<QString> pages = randomHostilePages();
    double slowest = 0;
    double total = 0;
    for (auto _ : state) {
        for (const QString& page : pages) {
            // Each page has its own timer, because the framework's time covers all 120 pages
            // together.
            QElapsedTimer clock;
            clock.start();
            showPage(page);
            // Nanoseconds are divided by 1e6 to give milliseconds, so 2 500 000 ns becomes 2.5 ms.
            const double ms = clock.nsecsElapsed() / 1e6;
            slowest = std::max(slowest, ms);
            total += ms;
        }
    }
    state.counters["slowest_ms"] = slowest;
    // The mean divides by pages times iterations; with the single iteration set below, that is the
    // total divided by 120.
    state.counters["mean_ms"] = total / (double(pages.size()) * double(state.iterations()));
}
// One iteration runs all 120 pages once, and the slowest-page and mean counters come from that
// pass.
BENCHMARK(BM_RandomHostilePages)->Unit(benchmark::kMillisecond)->Iterations(1);

// One row of 3 000 cells of long text: the most layout the cost model lets a page have.
void BM_WorstPageForTheCostModel(benchmark::State& state) {
    // The page is built once, outside the timed loop: 3000 cells, each holding "word " 40 times.
    const QString html =
        QStringLiteral("<table><tr>") +
        times(QStringLiteral("<td>") + times(QStringLiteral("word "), 40) + QStringLiteral("</td>"),
              3000) +
        QStringLiteral("</tr></table>");
    for (auto _ : state)
        showPage(html);
}
BENCHMARK(BM_WorstPageForTheCostModel)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The platform must be chosen before QApplication is constructed, so the benchmark runs with
    // no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Each hostile page is registered under its own name after the application exists, so the
    // document layout can run.
    for (const auto& [name, html] : hostilePages())
        benchmark::RegisterBenchmark((std::string("BM_HostilePage/") + name).c_str(),
                                     BM_HostilePage, html)
            ->Unit(benchmark::kMillisecond);
    // Initialize reads the benchmark flags, such as filters, only after every benchmark is
    // registered, so the filters can match the hostile pages too.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
