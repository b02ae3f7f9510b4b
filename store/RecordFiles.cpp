/*
 * Backs the four record-file buttons, all sharing one CommonDialog member, so settings one
 * procedure leaves in `dialog` carry into the next unless it overwrites them. A save asks for a
 * name, proposes a file name in the save folder, lets DoOnGame build `state_.recordText`, appends
 * the name and, for a score record, the challenge day and game log, then writes through
 * writeRecordFile. Reads go through readChosenFile, which refuses unreadable, empty or oversized
 * files before `state_.recordText` is touched. An upload also checks the record's form, then
 * percent-encodes its code page 936 bytes into the website address.
 */
#include "RecordFiles.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "CodePage936.h"
#include "RecordCodec.h"
#include "RecordExtras.h"
#include "RecordFileIo.h"

namespace qob {

namespace {

const char* const kRecPrompt = "保存成绩,输入你的称呼";
const char* const kSavPrompt = "保存进度,输入你的称呼";
const char* const kRecWriteFailed = "成绩文件无法写入，没有保存：";
const char* const kSavWriteFailed = "进度文件无法写入，没有保存：";
const char* const kNotAScoreRecord =
    "这个文件不是成绩记录，没有发布。只能发布“保留成绩”保存的成绩文件（.rec）。";

// The unreserved characters of RFC 3986, the only bytes uploadAddress copies into the address as
// they stand.
bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// 201 fields or more, "QOB" and the kind "rec": what every score record looks like.
bool hasScoreRecordForm(std::string_view text) {
    // Only the piece count returned by splitRecord and the first two pieces are checked, not the
    // seal or the values.
    RecordPieces pieces;
    return splitRecord(text, pieces) == kRecordFieldCount && pieces[0] == "QOB" &&
           pieces[1] == kKindRec;
}

}  // namespace

std::string playerName(std::string_view typed) {
    // A name of nothing but blanks, or no name at all, becomes empty, and then nothing is
    // remembered or written into the record.
    const std::size_t first = typed.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    // For "  ab  ", first is 2 and the last non-blank is at 3, so the length is 3 + 1 - 2 = 2 and
    // "ab" remains.
    typed = typed.substr(first, typed.find_last_not_of(' ') + 1 - first);
    std::size_t end = 0;
    for (std::size_t count = 0; end < typed.size(); ++end) {
        // A UTF-8 continuation byte has the form 10xxxxxx, so every other byte starts a character.
        // The loop breaks at the first byte of character kNameLimit + 1, so a multibyte character
        // is never cut in half. With a limit of 2, "abc" stops at 'c' and gives "ab".
        const bool starts = (static_cast<unsigned char>(typed[end]) & 0xC0) != 0x80;
        if (starts && count++ == kNameLimit) break;
    }
    return std::string(typed.substr(0, end));
}

RecordFiles::RecordFiles(GameState& state, GameWindow& window, std::string siteUrl)
    : state_(state), window_(window), siteUrl_(std::move(siteUrl)) {}

void RecordFiles::RecFileSave() {
    saveRecordFile(kRecPrompt, "rec", kRecFilter, "RecString", kRecWriteFailed);
}

void RecordFiles::ProgFileSave() {
    saveRecordFile(kSavPrompt, "sav", kSavFilter, "SaveString", kSavWriteFailed);
}

void RecordFiles::saveRecordFile(const char* prompt, const char* ext, const char* filter,
                                 const char* DoType, const char* failureText) {
    // The clock must not end the game while the player is still choosing a file.
    if (state_.gameMode != kModeGame) window_.setTimer1Enabled(false);
    window_.setTileImagesVisible(false);
    const std::string name =
        window_.inputBox(prompt, "", names_ ? names_->lastName() : std::string()).value_or("");
    if (const std::string typed = playerName(name); names_ && !typed.empty())
        names_->rememberName(typed);

    dialog.flags = kFlagOverwritePrompt;
    dialog.cancelError = true;
    dialog.defaultExt = ext;
    dialog.filter = filter;

    const std::string folder = window_.saveFolder();
    std::error_code ignored;
    std::filesystem::create_directories(pathFromUtf8(folder), ignored);
    std::string stamp = window_.now().toText();
    // Colons cannot appear in a Windows file name, so they are removed from the timestamp.
    stamp.erase(std::remove(stamp.begin(), stamp.end(), ':'), stamp.end());
    // The name as the record will carry it, and no blank before "QOB" without one.
    const std::string named = fileNamePiece(playerName(name));
    // The name "Li" in mode M proposes "Li QOB M <stamp>.rec" inside the save folder, and an empty
    // name proposes "QOB M <stamp>.rec".
    dialog.fileName =
        fileInFolder(folder, named + (named.empty() ? "" : " ") + "QOB " +
                                 fileNamePiece(state_.gameMode) + " " + stamp + "." + ext);

    if (window_.showSave(dialog) && !dialog.fileName.empty()) {
        // The extras below are appended to whatever text DoOnGame left in `state_.recordText`, so
        // they must come after this call.
        DoOnGame(state_, window_, DoType);
        if (const std::string player = playerName(name); !player.empty())
            state_.recordText += formatExtras({{kNameKey, player}});
        // A score record names the day of a challenge and carries the game's log, so the
        // website can replay it.
        if (std::string_view(DoType) == "RecString") {
            if (state_.challenge)
                state_.recordText += formatExtras({{kDayKey, state_.challenge->day()}});
            appendGameLog(state_.recordText, state_.gameLog);
        }
        // On failure, the chosen path is shown after failureText, and the record text stays in
        // `state_`.
        if (!writeRecordFile(dialog.fileName, state_.recordText))
            window_.messageBox(failureText + dialog.fileName, MsgButtons::Ok, MsgIcon::Critical);
    }

    // Runs again afterwards in "sport" only, the one mode whose clock runs.
    if (state_.gameMode != kModeGame && state_.gameMode != kModeLim) window_.setTimer1Enabled(true);
    window_.setTileImagesVisible(true);
}

void RecordFiles::ProgFileRead() {
    window_.setTileImagesVisible(false);
    dialog.cancelError = true;
    dialog.flags = kFlagFileMustExist;
    dialog.filter = kSavFilter;

    if (window_.showOpen(dialog)) {
        // The too-large message here is the same refusal as for an unreadable file, so the player
        // sees one message for both cases.
        if (std::optional<std::string> text = readChosenFile(kRecordFileLimit, kRecordRefusal)) {
            state_.recordText = std::move(*text);
            DoOnGame(state_, window_, "ReadString");
        } else {
            // The board is redrawn only when the read fails. It is never redrawn when the dialog
            // is cancelled.
            window_.showBoard();
        }
    }
    window_.setTileImagesVisible(true);
}

std::optional<std::string> RecordFiles::readChosenFile(std::size_t limit,
                                                       const char* tooLargeText) {
    RecordFileContent content = readRecordFile(dialog.fileName, limit);
    // The open error from readRecordFile is not shown; only the status chooses the message. An
    // empty file is refused like a failed read.
    if (content.status == RecordFileStatus::Read && !content.text.empty())
        return std::move(content.text);
    // Never fall back on whatever record the game held before.
    window_.messageBox(content.status == RecordFileStatus::TooLarge ? tooLargeText : kRecordRefusal,
                       MsgButtons::Ok, MsgIcon::None);
    return std::nullopt;
}

void RecordFiles::RecFileUpload() {
    window_.setTileImagesVisible(false);
    dialog.cancelError = true;
    dialog.initDir = window_.saveFolder();
    dialog.flags = kFlagFileMustExist;
    dialog.filter = kRecFilter;

    if (window_.showOpen(dialog)) {
        // Only a score record goes out, told by its form; its seal is the website's to judge.
        std::optional<std::string> text = readChosenFile(kScoreRecordLimit, kNotAScoreRecord);
        // Text of the wrong form is refused before `state_.recordText` is replaced, so the game
        // keeps its current record.
        if (text && !hasScoreRecordForm(*text)) {
            window_.messageBox(kNotAScoreRecord, MsgButtons::Ok, MsgIcon::None);
        } else if (text) {
            state_.recordText = std::move(*text);
            // The record is kept in `state_` even when offline, and only the navigation is
            // skipped.
            if (state_.onlineFlag) {
                window_.navigate(uploadAddress(siteUrl_, state_.recordText));
                window_.focusBrowser();
            } else {
                window_.messageBox(kOfflineMessage, MsgButtons::Ok, MsgIcon::None);
            }
        }
    }
    window_.setTileImagesVisible(true);
}

std::string uploadAddress(const std::string& siteUrl, const std::string& recordText) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string address = siteUrl + kUploadPath;
    // The text is encoded as it would be in a file, so the website receives the same bytes a .rec
    // file holds.
    for (const char ch : toCodePage936(recordText)) {
        const auto c = static_cast<unsigned char>(ch);
        if (isUnreserved(c)) {
            address += ch;
        } else {
            address += '%';
            // The high nibble comes first. Byte 0xD6 becomes "%D6", a blank becomes "%20" and '|'
            // becomes "%7C".
            address += kHex[c >> 4];
            address += kHex[c & 0xF];
        }
    }
    return address;
}

std::string fileNamePiece(const std::string& name) {
    std::string piece = name;
    for (char& ch : piece) {
        const auto c = static_cast<unsigned char>(ch);
        // Bytes of 0x80 and above pass unchanged, so UTF-8 names stay whole. Other characters,
        // such as ':', are kept.
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F) ch = '_';
    }
    return piece;
}

}  // namespace qob
