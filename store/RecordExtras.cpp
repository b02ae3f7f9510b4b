/*
 * Writes and reads the "|key=value" pieces after field 200. formatExtras escapes each value, and
 * extraPiece walks the tail piece by piece and unescapes the first piece whose key matches.
 * readExtras and findExtra find that tail with splitRecord and textAfterFields first.
 * appendGameLog adds the log piece only while the record stays within kScoreRecordLimit.
 */
#include "RecordExtras.h"

#include "RecordCodec.h"

namespace qob {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

bool needsEscape(unsigned char c) {
    return c == '%' || c == '|' || c < 0x20 || c == 0x7F;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string escapeExtraValue(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (const char ch : value) {
        const auto c = static_cast<unsigned char>(ch);
        if (needsEscape(c)) {
            out += '%';
            // The high and low halves of the byte become two upper-case hex digits, so "|" (0x7C)
            // is written "%7C".
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        } else {
            out += ch;
        }
    }
    return out;
}

std::optional<std::string> unescapeExtraValue(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '%') {
            out += value[i];
            continue;
        }
        // Two characters must follow the "%"; a trailing "%" or "%X" makes the whole value
        // unreadable. Lower-case hex digits are refused too.
        if (i + 2 >= value.size()) return std::nullopt;
        const int high = hexValue(value[i + 1]);
        const int low = hexValue(value[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

std::string formatExtras(const std::vector<RecordExtra>& extras) {
    std::string out;
    for (const auto& [key, value] : extras) {
        out += '|';
        out += key;
        out += '=';
        out += escapeExtraValue(value);
    }
    return out;
}

ExtraPiece extraPiece(std::string_view afterFields, std::string_view key) {
    std::string_view rest = afterFields;
    while (!rest.empty()) {
        // The tail starts with the bar of its first piece, and rest keeps the next piece's bar at
        // its front, so the loop removes one bar each time.
        rest.remove_prefix(1);  // the "|" before the piece
        const std::size_t bar = rest.find('|');
        const std::string_view piece = rest.substr(0, bar);
        rest = bar == std::string_view::npos ? std::string_view() : rest.substr(bar);
        // The key must be followed directly by "=", so "na" does not match a "name=" piece.
        // present is true even when the value fails to unescape.
        if (piece.size() > key.size() && piece.substr(0, key.size()) == key &&
            piece[key.size()] == '=')
            return ExtraPiece{true, unescapeExtraValue(piece.substr(key.size() + 1))};
    }
    return {};
}

RecordExtrasRead readExtras(std::string_view afterFields) {
    return {extraPiece(afterFields, kNameKey), extraPiece(afterFields, kDayKey),
            extraPiece(afterFields, kLogKey)};
}

namespace {

std::string_view afterFieldsOf(std::string_view recordText) {
    RecordPieces fields;
    const int count = splitRecord(recordText, fields);
    return textAfterFields(recordText, fields, count);
}

}  // namespace

std::optional<std::string> findExtra(std::string_view recordText, std::string_view key) {
    return extraPiece(afterFieldsOf(recordText), key).value;
}

bool appendGameLog(std::string& recordText, const GameLog& log) {
    // A log that is not intact or is empty is never appended.
    if (!log.intact() || log.text().empty()) return false;
    // The log's characters need no escape.
    const std::string piece = formatExtras({{kLogKey, log.text()}});
    // A record of 1,000 bytes with a piece of 64,600 bytes comes to 65,600, which is over 65,536,
    // so the log is left out.
    if (recordText.size() + piece.size() > kScoreRecordLimit) return false;
    recordText += piece;
    return true;
}

}  // namespace qob
