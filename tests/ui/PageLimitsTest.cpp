/*
 * Tests the two limits applied to web pages before the panel shows them. limitMarkup rewrites HTML
 * text: it caps nesting, list items, images, spans, rows and element counts, stops the page at
 * input the parser may not take, breaks long runs with a zero-width space, and writes kMarker
 * where it cut. limitDocument works on a parsed QTextDocument: it clamps format lengths and cuts
 * content whose layout would cost too much. markup compares the limited text either with an
 * expected string or, when none is given, with what QTextDocument makes of the original page.
 */
#include <QAbstractTextDocumentLayout>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include <algorithm>
#include <cmath>

#include "DocumentLimits.h"
#include "MarkupLimits.h"

using qob::DocumentLimits;
using qob::MarkupLimits;

namespace {

// Zero-width space: the limits insert it into runs of characters so they can be wrapped.
const QString kBreak = QString(QChar(0x200B));
// Written where content was cut, so the reader sees that the page goes on.
const QString kMarker = QStringLiteral("……");
const QString kNbsp = QString(QChar(0xA0));

QString times(const QString& piece, int n) {
    return piece.repeated(n);
}

// A document parsed as the panel parses a web page, limited as the panel limits it.
struct Limited {
    // The document is parsed with a margin of 6 and then passed to limitDocument. cut records
    // whether anything was removed.
    explicit Limited(const QString& html) {
        doc.setDocumentMargin(6);
        doc.setHtml(html);
        cut = qob::limitDocument(doc, 388, 96);
    }
    QTextDocument doc;
    bool cut = false;
};

// The page's body as the limits write it out.
QString page(const QString& body) {
    // Expected output is written without <html>, because the limits do not write that element out.
    return QStringLiteral("<body>") + body + QStringLiteral("</body>");
}

// Fills %1 with each index. For example, ("a%1 ", 3) gives "a0 a1 a2 ".
QString numbered(const QString& pattern, int n) {
    QString out;
    for (int k = 0; k < n; ++k)
        out += pattern.arg(k);
    return out;
}

}  // namespace

class PageLimitsTest : public QObject {
    Q_OBJECT

  private slots:
    void markup_data();
    void markup();
    void runsBreakWithoutSplittingCharacters();
    void lengthsKeepOrdinaryValues();
    void costlyPagesAreCutWhereTheBudgetEnds_data();
    void costlyPagesAreCutWhereTheBudgetEnds();
};

// expected "-" means only the cut flag is checked.
void PageLimitsTest::markup_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("expected");  // empty: what the text document makes of the page
    QTest::addColumn<bool>("cut");

    QTest::newRow("an ordinary page stays as it is")
        << QStringLiteral(
               "<!DOCTYPE html><html><head><title>排行榜 &amp; 榜</title><style>p{margin:0} "
               "a > b {color:red}</style><script>var a = 1 < 2;</script></head><body><!-- <b> "
               "not a tag --><p>一<p>二 &#150; &#x2019;<ul><li>x<li>y</ul><table><tr><td>1"
               "<td colspan=\"2\">2<tr><td>3</table>&nbsp;&lt;中文 &foo; <img src=a.png "
               "alt='a\"b'> <b/>a<br/>b<pre>\n x</pre><p>注</p>\n<!-- end "
               "-->\n\n<hr></body></html>")
        << QString() << false;
    // Of 22 nested tables, 8 are kept. The marker takes the place of the inner content, and the 8
    // end tags are still written.
    QTest::newRow("tables inside tables, past eight")
        << times(QStringLiteral("<table><tr><td>"), 22) + QStringLiteral("x") +
               times(QStringLiteral("</td></tr></table>"), 22)
        << page(times(QStringLiteral("<table><tr><td>"), 8) + kMarker +
                times(QStringLiteral("</td></tr></table>"), 8))
        << true;
    // <html> and <body> are two of the 64, though <html> is not written out.
    QTest::newRow("elements inside elements, past 64")
        << times(QStringLiteral("<div>"), 70) + QStringLiteral("x") +
               times(QStringLiteral("</div>"), 70) + QStringLiteral("<p>后</p>")
        << page(times(QStringLiteral("<div>"), 62) + kMarker + times(QStringLiteral("</div>"), 62) +
                QStringLiteral("<p>后</p>"))
        << true;
    // The script's content is not counted as elements, so 20000 divs inside it cause no cut. The
    // head is written empty.
    QTest::newRow("a script is left out with all it holds")
        << QStringLiteral("<script>") + times(QStringLiteral("<div>"), 20000) +
               QStringLiteral("</script><p>后</p>")
        << QStringLiteral("<head></head><body><p>后</p></body>") << false;
    // Each list keeps its own count of 1000. Missing </li> tags are written out, and the paragraph
    // after the lists survives.
    QTest::newRow("list items past 1000, with and without end tags")
        << QStringLiteral("<ul>") + times(QStringLiteral("<li>i</li>"), 1003) +
               QStringLiteral("</ul><ol>") + times(QStringLiteral("<li>j"), 1002) +
               QStringLiteral("</ol><p>后</p>")
        << page(QStringLiteral("<ul>") + times(QStringLiteral("<li>i</li>"), 1000) + kMarker +
                QStringLiteral("</ul><ol>") + times(QStringLiteral("<li>j</li>"), 1000) + kMarker +
                QStringLiteral("</ol><p>后</p>"))
        << true;
    // Of 300 images, 256 are kept, and src values are written in quotes.
    QTest::newRow("images past 256")
        << QStringLiteral("<p>") + times(QStringLiteral("<img src=a.png>"), 300) +
               QStringLiteral("</p>")
        << page(QStringLiteral("<p>") + times(QStringLiteral("<img src=\"a.png\">"), 256) +
                kMarker + QStringLiteral("</p>"))
        << true;
    // Both 1000 and a 20-digit rowspan become 64, 64 stays as it is, and the non-numeric "abc" is
    // left alone. Lowering a span is not counted as a cut.
    QTest::newRow("spans lowered to 64")
        << QStringLiteral(
               "<table><tr><td colspan=1000 rowspan=\"99999999999999999999\">x"
               "<td colspan=64 rowspan=abc>y</table>")
        << page(QStringLiteral("<table><tr><td colspan=\"64\" rowspan=\"64\">x</td>"
                               "<td colspan=\"64\" rowspan=\"abc\">y</td></tr></table>"))
        << false;
    // 312 rows of 64 slots is 19 968 slots. A 313th row would make 20 032. The table is closed
    // without a marker and the paragraph after it survives.
    QTest::newRow("rows past the slots of all tables")
        << QStringLiteral("<table>") +
               times(QStringLiteral("<tr><td colspan=64>x</td></tr>"), 400) +
               QStringLiteral("</table><p>后</p>")
        << page(QStringLiteral("<table>") +
                times(QStringLiteral("<tr><td colspan=\"64\">x</td></tr>"), 312) +
                QStringLiteral("</table><p>后</p>"))
        << true;
    QTest::newRow("rowspans push later cells aside")
        << QStringLiteral("<table>") +
               times(QStringLiteral("<tr><td rowspan=64>x</td></tr>"), 400) +
               QStringLiteral("</table>")
        << QStringLiteral("-") << true;
    // 19 998 paragraphs plus <html> and <body> make 20 000 elements.
    QTest::newRow("elements past 20 000, <html> and <body> among them")
        << times(QStringLiteral("<p>a</p>"), 20005)
        << page(times(QStringLiteral("<p>a</p>"), 19998) + kMarker) << true;
    // A run of 450 is broken after every 200 characters: 200, 200, 50. Breaking alone does not
    // count as a cut.
    QTest::newRow("a run of 450 characters")
        << QStringLiteral("<p>") + times(QStringLiteral("a"), 450) + QStringLiteral("</p>")
        << page(QStringLiteral("<p>") + times(QStringLiteral("a"), 200) + kBreak +
                times(QStringLiteral("a"), 200) + kBreak + times(QStringLiteral("a"), 50) +
                QStringLiteral("</p>"))
        << false;
    // 150 letters plus 50 no-break spaces reach 200, so the break falls inside the bold text.
    // Entities are written out as the characters themselves.
    QTest::newRow("a run goes on through inline tags and entities")
        << QStringLiteral("<p>") + times(QStringLiteral("a"), 150) + QStringLiteral("<b>") +
               times(QStringLiteral("&nbsp;"), 100) + QStringLiteral("</b></p>")
        << page(QStringLiteral("<p>") + times(QStringLiteral("a"), 150) + QStringLiteral("<b>") +
                times(kNbsp, 50) + kBreak + times(kNbsp, 50) + QStringLiteral("</b></p>"))
        << false;
    // No run here passes 200. Blanks and <br> end runs, and the CJK characters are not counted in
    // the letter run that comes before them, so the output equals the input.
    const QString breaking =
        QStringLiteral("<p>") + times(times(QStringLiteral("a"), 150) + QStringLiteral(" "), 3) +
        times(QStringLiteral("a"), 150) + QStringLiteral("<br>") + times(QStringLiteral("a"), 150) +
        times(QStringLiteral("中"), 500) + QStringLiteral("</p>");
    QTest::newRow("blanks, line ends and CJK characters break runs")
        << breaking << page(breaking) << false;
    // The 1100 characters of CSS have no blank but are not broken. The style is written inside the
    // head.
    QTest::newRow("style sheets are never broken")
        << QStringLiteral("<style>") + times(QStringLiteral("p{margin:0}"), 100) +
               QStringLiteral("</style><p>x</p>")
        << QStringLiteral("<head><style>") + times(QStringLiteral("p{margin:0}"), 100) +
               QStringLiteral("</style></head><body><p>x</p></body>")
        << false;

    // What the HTML parser may not be given: past it, the page ends.
    const QString before = QStringLiteral("<p>前</p>");
    // From 257 attributes on, the page ends at that element: only the content before it and the
    // marker remain, and 后 is dropped.
    QTest::newRow("an element of more than 256 attributes")
        << before + QStringLiteral("<p ") + numbered(QStringLiteral("a%1 "), 257) +
               QStringLiteral(">x</p><p>后</p>")
        << page(before + kMarker) << true;
    // Quoted values hold '>', which must not end the tag early. The element is still refused.
    QTest::newRow("an element of 200 000 attributes, 1.5 MB")
        << before + QStringLiteral("<p ") + numbered(QStringLiteral("a%1=\">\" "), 200000) +
               QStringLiteral(">x</p><p>后</p>")
        << page(before + kMarker) << true;
    // Exactly 256 attributes pass. The trailing blank of the list is not written out.
    QTest::newRow("an element of 256 attributes is whole")
        << QStringLiteral("<p ") + numbered(QStringLiteral("a%1 "), 256) + QStringLiteral(">x</p>")
        << page(QStringLiteral("<p ") + numbered(QStringLiteral("a%1 "), 256).trimmed() +
                QStringLiteral(">x</p>"))
        << false;
    // The parser limit on open elements ends the page, so 后 is lost. What is kept of the open
    // spans still follows the 62-deep nesting cap.
    QTest::newRow("more than 256 elements open in the parser")
        << before + times(QStringLiteral("<span>"), 300) + QStringLiteral("x") +
               times(QStringLiteral("</span>"), 300) + QStringLiteral("<p>后</p>")
        << page(before + times(QStringLiteral("<span>"), 62) + kMarker +
                times(QStringLiteral("</span>"), 62))
        << true;
    // 20 001 stray end tags exceed the count of faults the parser may mend, so the page ends
    // inside the 200 spans.
    QTest::newRow("more than 20 000 faults mended")
        << before + times(QStringLiteral("<span>"), 200) + times(QStringLiteral("</zz>"), 20001) +
               times(QStringLiteral("</span>"), 200) + QStringLiteral("<p>后</p>")
        << page(before + times(QStringLiteral("<span>"), 62) + kMarker +
                times(QStringLiteral("</span>"), 62))
        << true;
}

// With an empty expected string, the limited page and the original must give the same
// QTextDocument HTML. This shows the rewrite changes nothing on an ordinary page.
void PageLimitsTest::markup() {
    QFETCH(QString, html);
    QFETCH(QString, expected);
    QFETCH(bool, cut);
    const qob::LimitedMarkup limited = qob::limitMarkup(html);
    QCOMPARE(limited.cut, cut);
    if (expected == QLatin1String("-")) return;
    if (!expected.isEmpty()) {
        QCOMPARE(limited.html, expected);
        return;
    }
    QTextDocument page;
    page.setHtml(html);
    QTextDocument written;
    written.setHtml(limited.html);
    QCOMPARE(written.toHtml(), page.toHtml());
}

// Each emoji is two UTF-16 units. The break falls after 200 characters, not 200 units, so no pair
// is split.
void PageLimitsTest::runsBreakWithoutSplittingCharacters() {
    const QString smiles = times(QStringLiteral("😀"), 300);
    const QString broken =
        times(QStringLiteral("😀"), 200) + kBreak + times(QStringLiteral("😀"), 100);
    QCOMPARE(qob::limitMarkup(QStringLiteral("<p>") + smiles + QStringLiteral("</p>")).html,
             page(QStringLiteral("<p>") + broken + QStringLiteral("</p>")));
    QCOMPARE(qob::breakLongRuns(smiles), broken);
    // 401 x's are broken at 200 and 200, leaving 1. The line end starts a new run, so the 200 y's
    // stay whole.
    const QString text =
        times(QStringLiteral("x"), 401) + QStringLiteral("\n") + times(QStringLiteral("y"), 200);
    QCOMPARE(qob::breakLongRuns(text), times(QStringLiteral("x"), 200) + kBreak +
                                           times(QStringLiteral("x"), 200) + kBreak +
                                           QStringLiteral("x\n") + times(QStringLiteral("y"), 200));
}

// Every length of 100000 must come back at most the DocumentLimits maximum, while an ordinary
// value such as 12pt is kept as written. No clamping counts as a cut.
void PageLimitsTest::lengthsKeepOrdinaryValues() {
    Limited page(QStringLiteral(
        "<p style=\"margin-left:100000px; margin-bottom:100000px; line-height:100000px; "
        "font-size:100000px; letter-spacing:100000px; word-spacing:100000px; "
        "text-indent:-100000px\">x</p>"
        "<ul style=\"-qt-list-indent:100000\"><li>y</li></ul>"
        "<table border=100000 cellpadding=100000 cellspacing=100000 width=100000>"
        "<tr><td style=\"padding:100000px\">z</td></tr></table>"
        "<p><img width=100000 height=50000></p>"
        "<p style=\"font-size:12pt\">ordinary</p>"));
    QVERIFY(!page.cut);
    // Images add object replacement characters, which are removed before the words are compared.
    QCOMPARE(page.doc.toPlainText().remove(QChar::ObjectReplacementCharacter).simplified(),
             QStringLiteral("x y z ordinary"));

    const QTextBlock first = page.doc.begin();
    const QTextBlockFormat block = first.blockFormat();
    QCOMPARE(block.leftMargin(), DocumentLimits::MaxMargin);
    QCOMPARE(block.bottomMargin(), DocumentLimits::MaxMargin);
    // A negative indent is clamped to the negative of the same maximum.
    QCOMPARE(block.textIndent(), -DocumentLimits::MaxMargin);
    QVERIFY(block.lineHeight() <= DocumentLimits::MaxMargin);
    QVERIFY(!first.begin().atEnd());
    const QTextCharFormat chars = first.begin().fragment().charFormat();
    QVERIFY(chars.fontPointSize() <= DocumentLimits::MaxFontPoints);
    QVERIFY(chars.intProperty(QTextFormat::FontPixelSize) <= DocumentLimits::MaxFontPixels);
    // Whether the font size ends up in points or pixels, one of the two must stay set.
    QVERIFY(chars.fontPointSize() > 0 || chars.intProperty(QTextFormat::FontPixelSize) > 0);
    QCOMPARE(chars.fontLetterSpacing(), 100.0);
    QCOMPARE(chars.fontWordSpacing(), 200.0);

    bool sawList = false;
    bool sawImage = false;
    for (QTextBlock b = page.doc.begin(); b.isValid(); b = b.next()) {
        if (b.textList()) {
            sawList = true;
            QVERIFY(b.textList()->format().indent() <= DocumentLimits::MaxIndent);
        }
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            if (!it.fragment().charFormat().isImageFormat()) continue;
            sawImage = true;
            const QTextImageFormat image = it.fragment().charFormat().toImageFormat();
            QCOMPARE(image.width(), DocumentLimits::MaxLength);
            // 100000 × 50000 becomes MaxLength by half of it, so the image keeps its 2:1 shape.
            QCOMPARE(image.height(), DocumentLimits::MaxLength / 2);
        }
        if (b.text() == QLatin1String("ordinary"))
            QCOMPARE(b.begin().fragment().charFormat().fontPointSize(), 12.0);
    }
    QVERIFY(sawList);
    QVERIFY(sawImage);

    QTextTable* table = nullptr;
    // Only top-level frames are searched, and the page has one table.
    for (QTextFrame* frame : page.doc.rootFrame()->childFrames())
        if (auto* t = qobject_cast<QTextTable*>(frame)) table = t;
    QVERIFY(table);
    const QTextTableFormat format = table->format();
    QCOMPARE(format.border(), DocumentLimits::MaxBorder);
    QCOMPARE(format.cellPadding(), DocumentLimits::MaxPadding);
    // Cell spacing is clamped to the same maximum as padding.
    QCOMPARE(format.cellSpacing(), DocumentLimits::MaxPadding);
    QCOMPARE(format.width().rawValue(), DocumentLimits::MaxLength);
    const QTextTableCellFormat cell = table->cellAt(0, 0).format().toTableCellFormat();
    QCOMPARE(cell.topPadding(), DocumentLimits::MaxPadding);
    QCOMPARE(cell.leftPadding(), DocumentLimits::MaxPadding);
    // Laid out, it stays of an ordinary size.
    QVERIFY(page.doc.documentLayout()->documentSize().height() < 20000);
}

// kept must begin the text that is left, and no word of gone, split on '|', may remain. tables
// says whether a top-level table survives the cut.
void PageLimitsTest::costlyPagesAreCutWhereTheBudgetEnds_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("kept");  // text that comes before the cut
    QTest::addColumn<QString>("gone");  // text after it
    QTest::addColumn<bool>("tables");   // a table is left

    // The budget runs out inside a nested cell. The cells after that point, B to E, and the
    // closing paragraph are all gone, but the outer table stays.
    QTest::newRow("paragraphs deep in tables")
        << QStringLiteral("<p>开头</p><table><tr><td>A</td><td><table><tr><td>") +
               times(QStringLiteral("<p>段落</p>"), 20000) +
               QStringLiteral(
                   "</td><td>C</td></tr><tr><td>D</td></tr></table></td><td>E</td></tr>"
                   "<tr><td>B</td></tr></table><p>结尾</p>")
        << QStringLiteral("开头 A 段落") << QStringLiteral("结尾|B|C|D|E") << true;
    // 20 000 margins of 400px add up to 8 000 000px, so the cut falls after the first few
    // paragraphs.
    QTest::newRow("taller than the layout can count")
        << QStringLiteral("<p>开头</p>") +
               times(QStringLiteral("<p style=\"margin-bottom:400px\">x</p>"), 20000) +
               QStringLiteral("<p>结尾</p>")
        << QStringLiteral("开头 x") << QStringLiteral("结尾") << false;
    // 300 rows of 64 slots are too costly, so the whole table is dropped, not cut partway, and
    // only 开头 is left.
    QTest::newRow("a table too costly on its own goes whole")
        << QStringLiteral("<p>开头</p><table>") +
               times(QStringLiteral("<tr><td colspan=64>格</td></tr>"), 300) +
               QStringLiteral("</table><p>结尾</p>")
        << QStringLiteral("开头") << QStringLiteral("格|结尾") << false;
    // A single block of 200 000 words is cut inside itself, keeping its beginning.
    QTest::newRow("one long paragraph keeps its beginning")
        << QStringLiteral("<p>开头 ") + times(QStringLiteral("word "), 200000) +
               QStringLiteral("结尾</p>")
        << QStringLiteral("开头 word word") << QStringLiteral("结尾") << false;
    // Each cell spans 3 rows, and the cut falls while those spans are still open. The table
    // survives with the first cells.
    QTest::newRow("spans across the cut")
        << QStringLiteral("<p>开头</p><table>") +
               times(QStringLiteral("<tr><td rowspan=3>跨</td><td>") +
                         times(QStringLiteral("<p>字</p>"), 40) + QStringLiteral("</td></tr>"),
                     400) +
               QStringLiteral("</table><p>结尾</p>")
        << QStringLiteral("开头 跨 字") << QStringLiteral("结尾") << true;
}

void PageLimitsTest::costlyPagesAreCutWhereTheBudgetEnds() {
    QFETCH(QString, html);
    QFETCH(QString, kept);
    QFETCH(QString, gone);
    QFETCH(bool, tables);
    Limited page(html);
    QVERIFY(page.cut);
    const QString text = page.doc.toPlainText();
    // Paragraph, line separators and newlines all become blanks, so kept can be compared as words
    // separated by single blanks.
    const QString words = QString(text)
                              .replace(QChar::ParagraphSeparator, u' ')
                              .replace(QChar::LineSeparator, u' ')
                              .replace(u'\n', u' ')
                              .simplified();
    QVERIFY2(words.startsWith(kept), qPrintable(words.left(100)));
    for (const QString& word : gone.split(u'|'))
        QVERIFY2(!text.contains(word), qPrintable(word));
    QVERIFY(text.trimmed().endsWith(kMarker));
    const QList<QTextFrame*> frames = page.doc.rootFrame()->childFrames();
    QCOMPARE(std::any_of(frames.begin(), frames.end(),
                         [](QTextFrame* f) { return qobject_cast<QTextTable*>(f) != nullptr; }),
             tables);
    // What is left lays out, and in a size the layout can count.
    const QSizeF size = page.doc.documentLayout()->documentSize();
    QVERIFY(std::isfinite(size.height()));
    QVERIFY(size.height() <= DocumentLimits::HeightBudget);
    QVERIFY(size.height() > 0);
}

QTEST_MAIN(PageLimitsTest)
#include "PageLimitsTest.moc"
