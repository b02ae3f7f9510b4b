#include "MarkupLimits.h"

#include <QByteArray>
#include <QStringDecoder>
#include <QStringView>

#include <libxml/HTMLparser.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

namespace qob {

namespace {

using L = MarkupLimits;

constexpr QChar kZeroWidthSpace(0x200B);
// The parser is handed its input in pieces no larger than this, so that the walk looks at
// what it is doing at least this often, even in the middle of a tag (see read()).
constexpr int kReadPiece = 4096;

bool isSpace(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// Where the layout may break a line: blanks, the zero-width space, and CJK characters,
// each of which is a break opportunity of its own. Anything else counts as part of a run,
// which errs towards more breaks, never fewer.
bool offersBreak(char16_t c) {
    return isSpace(c) || c == 0x200B || c == 0x3000 || (c >= 0x2E80 && c <= 0x9FFF) ||
           (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF);
}

// The length of the text unit at i: a surrogate pair is one character.
qsizetype unitLength(QStringView text, qsizetype i) {
    return text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()
               ? 2
               : 1;
}

// Counts the characters of runs without a break and puts a zero-width space in front of
// the character that would make one longer than MaxUnbrokenRun.
class RunBreaker {
  public:
    // Appends `unit`, one character as it is written out, to out.
    void append(QString& out, QStringView unit, bool breaks) {
        if (breaks) {
            run_ = 0;
        } else {
            if (run_ >= L::MaxUnbrokenRun) {
                out += kZeroWidthSpace;
                run_ = 0;
            }
            ++run_;
        }
        out += unit;
    }
    void reset() { run_ = 0; }

  private:
    int run_ = 0;
};

bool named(const xmlChar* name, std::initializer_list<const char*> names) {
    const char* text = reinterpret_cast<const char*>(name);
    return std::any_of(names.begin(), names.end(),
                       [text](const char* n) { return std::strcmp(text, n) == 0; });
}

QString fromXml(const xmlChar* text, int length = -1) {
    return QString::fromUtf8(reinterpret_cast<const char*>(text), length);
}

// Text as it goes out between tags or inside quotes.
void appendEscaped(QString& out, QChar c) {
    switch (c.unicode()) {
        case u'&':
            out += QLatin1String("&amp;");
            break;
        case u'<':
            out += QLatin1String("&lt;");
            break;
        case u'>':
            out += QLatin1String("&gt;");
            break;
        case u'"':
            out += QLatin1String("&quot;");
            break;
        default:
            out += c;
    }
}

// A whole number as the text document reads a span: -1 when it is not one, and past
// MaxSpan when it has too many digits to be read.
qlonglong wholeNumber(QStringView value) {
    const QStringView digits = value.trimmed();
    if (digits.isEmpty() ||
        !std::all_of(digits.begin(), digits.end(), [](QChar d) { return d.isDigit(); }))
        return -1;
    bool ok = false;
    const qlonglong number = digits.toLongLong(&ok);
    return ok ? number : L::MaxSpan + 1;
}

struct Cell {
    int colspan = 1;
    int rowspan = 1;
};

struct TableState {
    int rows = 0;
    int columns = 0;  // of the current row
    int maxColumns = 0;
    int rowsNeeded = 0;  // rows that spans reach into
    long long gridSlots = 0;
    std::array<int, L::MaxSpan> carried{};  // columns taken by spans from above
};

// An element the parser holds open, and what the walk made of it.
struct Open {
    const xmlChar* name;  // the parser's own copy, good until the parse ends
    bool kept;
    bool endTag;     // written out with an end tag
    bool block;      // its start and end break runs of text
    int items = 0;   // list items so far, for a list
    int table = -1;  // its TableState, for a kept table
};

// Walks the elements and text of a page in document order as the parser builds its tree,
// and writes out what keeps within the limits.
class PageWalker {
  public:
    explicit PageWalker(const QString& html) : in_(html) { out_.reserve(html.size()); }

    LimitedMarkup run();

  private:
    static int read(void* self, char* buffer, int size);
    static int close(void*) { return 0; }
    static void start(void* self, const xmlChar* name, const xmlChar** attributes) {
        static_cast<PageWalker*>(self)->startElement(name, attributes);
    }
    static void end(void* self, const xmlChar*) { static_cast<PageWalker*>(self)->endElement(); }
    static void characters(void* self, const xmlChar* text, int length) {
        static_cast<PageWalker*>(self)->addText(fromXml(text, length));
    }
    // A comment goes out empty: the text document eats the blanks after one.
    static void comment(void* self, const xmlChar*) {
        auto* walker = static_cast<PageWalker*>(self);
        if (!walker->stopped_ && !walker->dropping()) walker->out_ += QLatin1String("<!---->");
    }
    static void mended(void* self, xmlErrorPtr) {
        auto* walker = static_cast<PageWalker*>(self);
        if (++walker->mendings_ > L::MaxMendings) walker->stop();
    }

    void startElement(const xmlChar* name, const xmlChar** attributes);
    void endElement();
    void addText(QStringView text);
    QString startTag(const xmlChar* name, const xmlChar** attributes, Cell& cell) const;
    bool acceptSlots(const Cell* cell);
    bool dropping() const { return dropFrom_ >= 0; }
    void noteCut();
    void stop();

    const QString& in_;
    qsizetype at_ = 0;  // of in_, what the parser has been given
    htmlParserCtxtPtr parser_ = nullptr;
    QString out_;
    std::vector<Open> stack_;
    std::vector<TableState> tables_;
    std::vector<int> openTables_;  // indices in tables_ of the kept tables open, innermost last
    long dropFrom_ = -1;           // index in stack_ of the element being left out
    int keptDepth_ = 0;
    int elements_ = 0;
    int images_ = 0;
    int hiddenDepth_ = 0;  // open <style> and <title>: text that is never laid out
    int mendings_ = 0;
    long long slots_ = 0;
    bool cut_ = false;
    bool stopped_ = false;
    bool markerLast_ = false;
    RunBreaker runs_;
};

int PageWalker::read(void* self, char* buffer, int size) {
    auto* walker = static_cast<PageWalker*>(self);
    // The parser compares every attribute of a tag with those before it, and says nothing
    // until the tag ends; the array it keeps them in, two entries each, grows by doubling,
    // and past this size holds more than MaxAttributes of the tag being read.
    if (walker->parser_ && walker->parser_->maxatts > 4 * L::MaxAttributes && !walker->stopped_) {
        walker->noteCut();
        walker->stopped_ = true;
    }
    if (walker->stopped_) return 0;
    // In UTF-8 as it is needed: a page is often left long before its end. A character takes
    // three bytes at most, a surrogate pair four.
    qsizetype n =
        std::min<qsizetype>(std::min(size, kReadPiece) / 3, walker->in_.size() - walker->at_);
    if (n > 1 && walker->in_.at(walker->at_ + n - 1).isHighSurrogate()) --n;
    QByteArray piece = QStringView(walker->in_).mid(walker->at_, n).toUtf8();
    piece.replace('\0', "\xEF\xBF\xBD");  // as a browser reads it, U+FFFD
    walker->at_ += n;
    std::memcpy(buffer, piece.constData(), std::size_t(piece.size()));
    return int(piece.size());
}

LimitedMarkup PageWalker::run() {
    htmlSAXHandler handler;
    std::memset(&handler, 0, sizeof handler);
    handler.initialized = XML_SAX2_MAGIC;  // so that faults go to serror, not to stderr
    handler.startElement = start;
    handler.endElement = end;
    handler.characters = characters;
    handler.ignorableWhitespace = characters;
    handler.cdataBlock = characters;  // a <style>, or a <script> that is left out
    handler.comment = comment;
    handler.serror = mended;

    parser_ = htmlNewParserCtxt();
    if (!parser_) return {QString(), true};
    xmlSAXHandler* own = parser_->sax;
    parser_->sax = &handler;
    parser_->userData = this;
    xmlFree(own);
    // The page is UTF-8 here whatever its <meta> says.
    xmlDocPtr doc = htmlCtxtReadIO(
        parser_, read, close, this, nullptr, "UTF-8",
        HTML_PARSE_NONET | HTML_PARSE_NOWARNING | HTML_PARSE_NODEFDTD | HTML_PARSE_IGNORE_ENC);
    // A parse stopped early leaves elements open; they are closed here,
    // while the parser still holds their names.
    for (auto it = stack_.rbegin(); it != stack_.rend(); ++it)
        if (it->kept && it->endTag) out_ += QLatin1String("</") + fromXml(it->name) + u'>';
    parser_->sax = nullptr;
    htmlFreeParserCtxt(parser_);
    parser_ = nullptr;
    if (doc) xmlFreeDoc(doc);

    return {out_, cut_};
}

void PageWalker::stop() {
    if (stopped_) return;
    noteCut();
    stopped_ = true;
    xmlStopParser(parser_);
}

void PageWalker::noteCut() {
    cut_ = true;
    // Text here would land in no cell, or in a list of choices, where it does not show.
    if (markerLast_ ||
        (!stack_.empty() && keptDepth_ > 0 &&
         named(stack_[std::size_t(keptDepth_ - 1)].name,
               {"table", "tr", "thead", "tbody", "tfoot", "colgroup", "select", "head", "html"})))
        return;
    out_ += QStringLiteral("……");
    runs_.reset();
    markerLast_ = true;
}

// The tag as it goes out, with its spans as the limits keep them.
QString PageWalker::startTag(const xmlChar* name, const xmlChar** attributes, Cell& cell) const {
    QString tag = u'<' + fromXml(name);
    for (int k = 0; attributes && attributes[k]; k += 2) {
        const QString attribute = fromXml(attributes[k]);
        tag += u' ' + attribute;
        if (!attributes[k + 1]) continue;
        QString value = fromXml(attributes[k + 1]);
        if (attribute == QLatin1String("colspan") || attribute == QLatin1String("rowspan")) {
            const qlonglong number = wholeNumber(value);
            if (number > L::MaxSpan) value = QString::number(L::MaxSpan);
            (attribute == QLatin1String("colspan") ? cell.colspan : cell.rowspan) =
                int(std::clamp<qlonglong>(number, 1, L::MaxSpan));
        }
        tag += QLatin1String("=\"");
        for (const QChar c : std::as_const(value))
            appendEscaped(tag, c);
        tag += u'"';
    }
    return tag + u'>';
}

void PageWalker::startElement(const xmlChar* name, const xmlChar** attributes) {
    if (stopped_) return;
    const htmlElemDesc* desc = htmlTagLookup(name);
    const bool isVoid = desc && desc->empty;
    const bool block = (desc && !desc->isinline) || named(name, {"br"});
    if (block) runs_.reset();

    int attributeCount = 0;
    while (attributes && attributes[2 * attributeCount])
        ++attributeCount;
    if (++elements_ > L::MaxElements || stack_.size() >= std::size_t(L::MaxParserDepth) ||
        attributeCount > L::MaxAttributes) {
        stop();
        return;
    }
    // <html> goes out as what it holds: the text document takes it for an inline element
    // around the whole page, which makes every block of the page cost more.
    const bool unwritten = named(name, {"html"});
    Open open{name, false, !isVoid && !unwritten, block};
    if (dropping()) {
        stack_.push_back(open);
        return;
    }

    const bool script = named(name, {"script"});
    bool drop = script;
    if (named(name, {"img"}) && images_ >= L::MaxImages) drop = true;
    if (named(name, {"table"}) && openTables_.size() >= std::size_t(L::MaxTableDepth)) drop = true;
    if (!isVoid && keptDepth_ >= L::MaxDepth) drop = true;
    if (!drop && named(name, {"li"})) {
        // The list it belongs to: the nearest list or cell around it.
        for (int k = keptDepth_ - 1; k >= 0; --k) {
            Open& around = stack_[std::size_t(k)];
            if (named(around.name, {"table", "td", "th"})) break;
            if (!named(around.name, {"ul", "ol", "menu", "dir"})) continue;
            drop = ++around.items > L::MaxListItems;
            break;
        }
    }
    Cell cell;
    const QString tag = drop ? QString() : startTag(name, attributes, cell);
    if (!drop && named(name, {"tr"})) drop = !acceptSlots(nullptr);
    if (!drop && named(name, {"td", "th"})) drop = !acceptSlots(&cell);

    if (drop) {
        if (!script) noteCut();
        dropFrom_ = long(stack_.size());
        stack_.push_back(open);
        return;
    }
    if (!unwritten) out_ += tag;
    markerLast_ = false;
    open.kept = true;
    ++keptDepth_;
    if (named(name, {"img"})) ++images_;
    if (named(name, {"table"})) {
        open.table = int(tables_.size());
        openTables_.push_back(open.table);
        tables_.emplace_back();
    }
    if (named(name, {"style", "title"})) ++hiddenDepth_;
    stack_.push_back(open);
}

void PageWalker::endElement() {
    if (stopped_ || stack_.empty()) return;
    const Open top = stack_.back();
    stack_.pop_back();
    if (top.block) runs_.reset();
    if (dropping() && stack_.size() == std::size_t(dropFrom_)) dropFrom_ = -1;
    if (!top.kept) return;
    --keptDepth_;
    if (top.table >= 0) openTables_.pop_back();
    if (named(top.name, {"style", "title"})) --hiddenDepth_;
    if (top.endTag) out_ += QLatin1String("</") + fromXml(top.name) + u'>';
}

// The parser reads "&#150;" as the control character U+0096; the text document, as
// browsers do, as the character 150 is in windows-1252.
QChar fromControl(QChar c) {
    if (c.unicode() < 0x80 || c.unicode() > 0x9F) return c;
    QStringDecoder windows1252("windows-1252");
    const QString decoded = windows1252.decode(QByteArray(1, char(c.unicode())));
    return windows1252.isValid() && decoded.size() == 1 ? decoded.at(0) : c;
}

void PageWalker::addText(QStringView text) {
    if (stopped_ || dropping()) return;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length = unitLength(text, i);
        const QChar c = fromControl(text.at(i));
        if (hiddenDepth_ > 0) {
            // Never laid out: it breaks nothing, and takes no part in the runs around it.
            appendEscaped(out_, c);
            if (length == 2) out_ += text.at(i + 1);
        } else if (c == u'&' || c == u'<' || c == u'>' || c == u'"') {
            QString escaped;
            appendEscaped(escaped, c);
            runs_.append(out_, escaped, false);
        } else {
            runs_.append(out_, length == 2 ? text.mid(i, 2) : QStringView(&c, 1),
                         offersBreak(c.unicode()));
        }
        if (!isSpace(c.unicode())) markerLast_ = false;
        i += length;
    }
}

// Counts a row (no cell) or a cell of the innermost table; false, and the table as it was,
// when the tables of the page would get more slots than allowed.
bool PageWalker::acceptSlots(const Cell* cell) {
    if (openTables_.empty()) return true;
    TableState& t = tables_[std::size_t(openTables_.back())];
    const TableState before = t;
    const auto startRow = [&t] {
        ++t.rows;
        const std::size_t slot = std::size_t(t.rows % L::MaxSpan);
        t.columns = t.carried[slot];
        t.carried[slot] = 0;
        t.rowsNeeded = std::max(t.rowsNeeded, t.rows);
    };
    if (!cell || t.rows == 0) startRow();  // a cell before any row opens one
    if (cell) {
        t.columns += cell->colspan;
        t.maxColumns = std::max(t.maxColumns, t.columns);
        t.rowsNeeded = std::max(t.rowsNeeded, t.rows + cell->rowspan - 1);
    }
    const long long gridSlots = (long long)t.rowsNeeded * t.maxColumns;
    if (slots_ + gridSlots - t.gridSlots > L::MaxTableSlots) {
        t = before;
        return false;
    }
    slots_ += gridSlots - t.gridSlots;
    t.gridSlots = gridSlots;
    for (int k = 1; cell && k < cell->rowspan; ++k)
        t.carried[std::size_t((t.rows + k) % L::MaxSpan)] += cell->colspan;
    return true;
}

}  // namespace

LimitedMarkup limitMarkup(const QString& html) {
    return PageWalker(html).run();
}

QString breakLongRuns(const QString& text) {
    QString out;
    out.reserve(text.size());
    RunBreaker runs;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length = unitLength(text, i);
        runs.append(out, QStringView(text).mid(i, length), offersBreak(text.at(i).unicode()));
        i += length;
    }
    return out;
}

}  // namespace qob
