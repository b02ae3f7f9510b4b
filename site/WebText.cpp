/*
 * Handles the text forms of requests and pages: splitting a target at "?", picking a value out of
 * a query, percent-decoding, and escaping for HTML and JSON. splitTarget and queryValue return
 * views into the caller's text, so that text must outlive them. The decoding and escaping
 * functions build new strings.
 */
#include "WebText.h"

namespace qob::site {

namespace {

// Returns -1 for anything that is not a hexadecimal digit, which percentDecode treats as an error.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

Target splitTarget(std::string_view target) {
    // Only the first "?" splits: "/a?b?c" gives path "/a" and query "b?c". A target without "?"
    // gets an empty query, the same as one ending in "?".
    const std::size_t mark = target.find('?');
    if (mark == std::string_view::npos) return Target{target, {}};
    return Target{target.substr(0, mark), target.substr(mark + 1)};
}

std::optional<std::string_view> queryValue(std::string_view query, std::string_view key) {
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        // The key must match the whole name. With key "id", "ids=6" is skipped because 's' follows
        // the key, not '='. A bare "id" gives an empty value.
        if (pair.size() >= key.size() && pair.substr(0, key.size()) == key) {
            if (pair.size() == key.size()) return std::string_view();
            if (pair[key.size()] == '=') return pair.substr(key.size() + 1);
        }
    }
    return std::nullopt;
}

std::optional<std::string> percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // A "%" needs two more characters: "%4" at the end, or "%G1", gives nothing for the whole
        // text. "%2F" becomes "/". Any byte may come out, zero included.
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

std::string htmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string jsonString(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20) {
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        } else {
            out += ch;
        }
    }
    return out + '"';
}

}  // namespace qob::site
