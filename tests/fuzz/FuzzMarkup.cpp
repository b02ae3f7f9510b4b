// Any page from the web: what the limits write out is well-formed, every element closed
// where it was opened, and keeps to the depth, the tables inside tables and the images
// allowed.
#include <libxml/HTMLparser.h>

#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzCheck.h"
#include "MarkupLimits.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using qob::MarkupLimits;
    using qob::fuzz::require;
    const QString page = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString html = qob::limitMarkup(page).html;

    // Text and attribute values go out escaped: every "<" starts a tag the limits wrote.
    std::vector<QString> open;
    int tables = 0;
    int images = 0;
    for (qsizetype at = html.indexOf(u'<'); at >= 0; at = html.indexOf(u'<', at + 1)) {
        const qsizetype end = html.indexOf(u'>', at);
        require(end > at, "a tag ends");
        const QStringView tag = QStringView(html).mid(at + 1, end - at - 1);
        if (tag == u"!----") continue;  // a comment
        const bool closing = tag.startsWith(u'/');
        const QStringView named = tag.mid(closing ? 1 : 0);
        const QString name = named.left(named.indexOf(u' ')).toString();
        if (closing) {
            require(!open.empty() && open.back() == name, "an end tag closes the last element");
            open.pop_back();
            tables -= name == QLatin1String("table");
            continue;
        }
        images += name == QLatin1String("img");
        const htmlElemDesc* desc =
            htmlTagLookup(reinterpret_cast<const xmlChar*>(qPrintable(name)));
        if (desc && desc->empty) continue;
        open.push_back(name);
        tables += name == QLatin1String("table");
        require(open.size() <= std::size_t(MarkupLimits::MaxDepth),
                "elements nest 64 deep at most");
        require(tables <= MarkupLimits::MaxTableDepth, "tables nest 8 deep at most");
    }
    require(open.empty(), "every element is closed");
    require(images <= MarkupLimits::MaxImages, "256 images at most");
    return 0;
}
