/*
 * Checks how RecordFiles saves score (.rec) and progress (.sav) records, reads a progress file
 * back and uploads a score record, with a FakeWindow playing the player. The player's answers are
 * queued in window.inputs and window.files before each procedure runs, and a file queue left empty
 * cancels the dialog. Every window call is logged, and flow() picks out the calls that show a
 * procedure's order. Each test starts from the golden game, a scratch folder holding a "prog"
 * program folder, and a RecordFiles built over both. Failed or refused operations must leave the
 * game and any existing files as they were.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "CodePage936.h"
#include "FakeWindow.h"
#include "GoldenRecords.h"
#include "RecordCodec.h"
#include "RecordExtras.h"
#include "RecordFileIo.h"
#include "RecordFiles.h"
#include "StoreTestSupport.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <future>
#include <thread>
#endif

namespace qob::test {
namespace {

namespace fs = std::filesystem;

const std::string kSite = "http://qob.test";
// The exact log line FakeWindow writes for the refusal box. Tests compare whole log lines, so a
// change in how FakeWindow logs a message box must be mirrored here.
const std::string kRefusalLog = std::string("messageBox ") + kRecordRefusal + " [] ok none";
const std::string kStamp = "2005-6-1 100431";  // FakeWindow's clock without its colons

// Picks which save procedure save() runs: Rec writes a .rec score record, Prog a .sav progress
// record.
enum class Proc { Rec, Prog };

class RecordFilesTest : public ::testing::Test {
  protected:
    // The program folder is made inside scratch before each test, so the save folder derived from
    // it has a parent. This is also why listings of scratch expect "prog" among the names.
    void SetUp() override {
        window.folder = scratch / "prog";
        fs::create_directories(window.folder);
    }

    void save(Proc proc) { proc == Proc::Rec ? files.RecFileSave() : files.ProgFileSave(); }

    // The folder and the names in it as the program builds them, with its separator.
    std::string saveFolder() const { return programPath(window, "\\save"); }
    // The name is appended to the folder's string rather than joined with fs::path's operator/, so
    // the expected value keeps the separator the program itself uses.
    std::string inSaveFolder(const std::string& name) const {
        return programPath(window, "\\save\\") + name;
    }

    // The calls that show the flow of a procedure, in order.
    std::vector<std::string> flow() const {
        // The prefixes cannot both match one line, so each log line is taken at most once, in log
        // order. The trailing blanks in "timer1 " and "tiles " match only calls that carry an
        // argument.
        std::vector<std::string> out;
        for (const auto& line : window.log)
            for (const char* prefix : {"timer1 ", "tiles ", "inputBox", "showSave", "showOpen",
                                       "messageBox", "showBoard", "navigate", "focusBrowser"})
                if (line.rfind(prefix, 0) == 0) out.push_back(line);
        return out;
    }

    // Names are turned into UTF-8 byte strings so that Chinese names compare the same under any
    // locale. They are sorted so results do not depend on the order of directory entries.
    std::vector<std::string> namesIn(const fs::path& folder) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::u8string name = entry.path().filename().u8string();
            names.emplace_back(name.begin(), name.end());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // Declaration order matters: files comes last, so game and window are already initialised when
    // it is built from them.
    ScratchFolder scratch;
    FakeWindow window;
    GameState game = goldenGame();
    RecordFiles files{game, window, kSite};
};

// The clock (timer1) is left alone in "game" mode, stopped then restarted in "sport", and only
// stopped in "lim". This holds whether the player saves or cancels.
TEST_F(RecordFilesTest, SavesStopTheClockExceptInGameAndRestartItOnlyInSport) {
    struct Case {
        Proc proc;
        const char* mode;
        bool clockBefore;
        bool chooseFile;
        std::vector<std::string> timerCalls;
        bool clockAfter;
    };
    // Reading a row: {Rec, "sport", false, false, {off, on}, true} means a stopped clock is still
    // switched off and then on, so it ends up running even though the player cancelled.
    const std::vector<Case> cases = {
        {Proc::Rec, "game", true, false, {}, true},
        {Proc::Rec, "game", false, true, {}, false},
        {Proc::Rec, "sport", false, false, {"timer1 off", "timer1 on"}, true},
        {Proc::Rec, "sport", true, true, {"timer1 off", "timer1 on"}, true},
        {Proc::Rec, "lim", true, false, {"timer1 off"}, false},
        {Proc::Prog, "game", true, true, {}, true},
        {Proc::Prog, "sport", false, true, {"timer1 off", "timer1 on"}, true},
        {Proc::Prog, "lim", true, true, {"timer1 off"}, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.proc == Proc::Rec ? "rec " : "sav ") + c.mode +
                     (c.clockBefore ? " running" : " stopped") +
                     (c.chooseFile ? ", file chosen" : ", cancelled"));
        game.gameMode = c.mode;
        window.timer1 = c.clockBefore;
        window.log.clear();
        // Each case gets its own file name, so fs::exists shows whether this case, and no earlier
        // one, wrote it.
        const std::string chosen = scratch / ("clock" + std::to_string(++n));
        // When no file is queued, the save dialog finds the queue empty and is cancelled.
        if (c.chooseFile) window.files.push_back(chosen);
        save(c.proc);

        EXPECT_EQ(window.calls("timer1"), c.timerCalls);
        EXPECT_EQ(window.timer1, c.clockAfter);
        EXPECT_EQ(fs::exists(chosen), c.chooseFile);
        // The clock is stopped before anything is shown and restarted after the
        // dialog; the tiles are hidden for exactly as long as the boxes are open.
        const std::vector<std::string> f = flow();
        ASSERT_GE(f.size(), 4u);
        // When the procedure touches the timer, "timer1 off" is f[0], so hiding the tiles comes at
        // f[1]; otherwise the flow starts with it.
        const std::size_t first = c.timerCalls.empty() ? 0 : 1;
        EXPECT_EQ(f[first], "tiles hidden");
        EXPECT_EQ(f[first + 1].rfind("inputBox", 0), 0u);
        EXPECT_EQ(f[first + 2].rfind("showSave", 0), 0u);
        EXPECT_EQ(f.back(), "tiles shown");
        // Only a restarted clock must switch on just before the tiles reappear, after the dialog
        // has closed.
        if (c.timerCalls.size() == 2) {
            EXPECT_EQ(f[f.size() - 2], "timer1 on");
        }
    }
}

// The proposal is built from the trimmed name, a blank, "QOB", the game mode, kStamp and the
// extension. For example, "Tom" in sport mode gives "Tom QOB sport <kStamp>.rec". Slashes,
// backslashes, tabs and newlines each become '_'.
TEST_F(RecordFilesTest, ProposesANameInTheSaveFolderEvenWhenTheNameBoxIsCancelled) {
    struct Case {
        Proc proc;
        std::optional<std::string> answer;
        std::string expectedName;
    };
    const std::vector<Case> cases = {
        {Proc::Rec, std::nullopt, "QOB sport " + kStamp + ".rec"},
        {Proc::Rec, "Tom", "Tom QOB sport " + kStamp + ".rec"},
        {Proc::Prog, "李明", "李明 QOB sport " + kStamp + ".sav"},
        {Proc::Prog, std::nullopt, "QOB sport " + kStamp + ".sav"},
        // An empty name or one of blanks proposes no blank before "QOB", and the name
        // goes in as the record carries it: without blanks around it, at most 32 characters.
        {Proc::Rec, "", "QOB sport " + kStamp + ".rec"},
        {Proc::Prog, "   ", "QOB sport " + kStamp + ".sav"},
        {Proc::Rec, " Tom ", "Tom QOB sport " + kStamp + ".rec"},
        {Proc::Rec, std::string(40, 'x'), std::string(32, 'x') + " QOB sport " + kStamp + ".rec"},
        // The player's name cannot lead the proposal out of the save folder.
        {Proc::Rec, "../../etc/passwd", ".._.._etc_passwd QOB sport " + kStamp + ".rec"},
        {Proc::Prog, "a\\b\tc\nd", "a_b_c_d QOB sport " + kStamp + ".sav"},
        {Proc::Rec, "/", "_ QOB sport " + kStamp + ".rec"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expectedName);
        const bool rec = c.proc == Proc::Rec;
        window.log.clear();
        // A nullopt answer cancels the name box. No file is queued, so the save dialog that
        // follows is cancelled as well.
        window.inputs.push_back(c.answer);
        save(c.proc);  // the dialog is cancelled

        EXPECT_EQ(window.calls("inputBox"),
                  std::vector<std::string>{
                      std::string("inputBox ") +
                      (rec ? "保存成绩,输入你的称呼" : "保存进度,输入你的称呼") + " [] []"});
        const CommonDialog& d = window.lastDialog;
        EXPECT_EQ(d.fileName, inSaveFolder(c.expectedName));
        // A name stripped of separators adds no folder level, so the proposal's parent is the save
        // folder itself.
        EXPECT_EQ(fs::path(d.fileName).parent_path(), fs::path(saveFolder()));
        EXPECT_EQ(d.flags, kFlagOverwritePrompt);
        EXPECT_TRUE(d.cancelError);
        EXPECT_EQ(d.defaultExt, rec ? "rec" : "sav");
        EXPECT_EQ(d.filter, rec ? "(*.rec)进度文件|*.rec|(*.*)所有文件|*.*"
                                : "(*.sav)进度文件|*.sav|(*.*)所有文件|*.*");
        EXPECT_EQ(d.initDir, ".\\save");  // as the dialog was created
        EXPECT_EQ(d.dialogTitle, "QOB");
    }
    // The folder it proposes exists, and nothing was written into it.
    EXPECT_TRUE(fs::is_directory(saveFolder()));
    EXPECT_TRUE(fs::is_empty(saveFolder()));
    EXPECT_TRUE(game.recordText.empty());
}

// The mode goes through the same replacement: "../x" becomes ".._x", so it cannot climb out of the
// save folder either.
TEST_F(RecordFilesTest, TheModeInTheProposalCannotLeaveTheSaveFolderEither) {
    game.gameMode = "../x";  // as a doctored progress file may leave it
    files.RecFileSave();
    EXPECT_EQ(window.lastDialog.fileName, inSaveFolder("QOB .._x " + kStamp + ".rec"));
}

// An installed game, whose program folder the player cannot write, saves where its
// window says: both kinds of file are proposed there and written there, and the upload
// starts there; the program's folder is left alone.
TEST_F(RecordFilesTest, TheWindowsChoiceOfSaveFolderHoldsForEveryProcedure) {
    // The window's own folder does not exist beforehand. The first proposal is what creates it.
    const fs::path own = scratch.path() / "home" / "qob" / "save";
    window.chosenSaveFolder = own.string();
    for (const Proc proc : {Proc::Rec, Proc::Prog}) {
        const std::string ext = proc == Proc::Rec ? ".rec" : ".sav";
        window.inputs.push_back("Tom");
        save(proc);  // cancelled: the proposal alone
        EXPECT_EQ(window.lastDialog.fileName, (own / ("Tom QOB sport " + kStamp + ext)).string());
        EXPECT_TRUE(fs::is_directory(own));
        window.inputs.push_back("Tom");
        // The second round takes the proposed name, so the written file lands in the window's
        // folder.
        window.files.push_back(window.lastDialog.fileName);
        save(proc);
    }
    EXPECT_EQ(namesIn(own), (std::vector<std::string>{"Tom QOB sport " + kStamp + ".rec",
                                                      "Tom QOB sport " + kStamp + ".sav"}));
    files.RecFileUpload();
    EXPECT_EQ(window.lastDialog.initDir, own.string());
    // Neither the proposals, the writes nor the upload created the program's own save folder.
    EXPECT_FALSE(fs::exists(saveFolder()));
}

TEST_F(RecordFilesTest, TheChosenFileHoldsTheRecordAlone) {
    for (const Proc proc : {Proc::Rec, Proc::Prog}) {
        const bool rec = proc == Proc::Rec;
        SCOPED_TRACE(rec ? "rec" : "sav");
        const fs::path target = scratch.path() / (rec ? "a.rec" : "a.sav");
        // The target is filled beforehand with more bytes than any record holds, so any old tail
        // left after the save would show in the comparison.
        writeBytes(target, std::string(5000, 'x'));  // longer than any record
        // saveTime is cleared first, so finding window.clock in it afterwards proves the save
        // stamped it.
        game.saveTime = DateTime{};
        window.files.push_back(target.string());
        save(proc);

        const std::string bytes = fileBytes(target);
        EXPECT_EQ(bytes, game.recordText);
        EXPECT_EQ(bytes.rfind(rec ? "QOB|rec|" : "QOB|save|", 0), 0u);
        EXPECT_EQ(bytes.back(), '0');  // field 200, no line end
        EXPECT_EQ(checkRecord(bytes, rec ? kKindRec : kKindSave), RecordCheck::Sound);
        EXPECT_EQ(game.saveTime, window.clock);
        EXPECT_EQ(window.count("messageBox"), 0);
    }
    // Nothing else is left beside them.
    EXPECT_EQ(namesIn(scratch.path()), (std::vector<std::string>{"a.rec", "a.sav", "prog"}));
}

TEST_F(RecordFilesTest, CancelOrAnEmptyNameWritesNothing) {
    for (const std::optional<std::string>& answer :
         {std::optional<std::string>(), std::optional<std::string>("")}) {
        SCOPED_TRACE(answer ? "empty name" : "cancelled");
        game.recordText = "before";
        // Both a cancelled dialog and an empty file name count as cancelling: recordText keeps
        // "before" and saveTime stays null.
        window.files.push_back(answer);
        files.RecFileSave();
        EXPECT_EQ(game.recordText, "before");
        EXPECT_TRUE(game.saveTime.isNull());
        EXPECT_EQ(window.count("messageBox"), 0);
    }
    EXPECT_EQ(namesIn(scratch.path()), std::vector<std::string>{"prog"});
    EXPECT_TRUE(fs::is_empty(saveFolder()));
}

TEST_F(RecordFilesTest, TheNameBoxProposesTheLastNameTypedAsTheRecordKeepsIt) {
    // A NameMemory kept in the test, so the name each box proposes can be checked against what the
    // previous save remembered.
    struct Memory : NameMemory {
        std::string lastName() const override { return name; }
        void rememberName(const std::string& typed) override { name = typed; }
        std::string name;
    } memory;
    files.setNameMemory(&memory);
    // Each step's proposal is the previous step's kept name. Cancelled, empty and blank answers
    // keep the old name. Other answers are trimmed and cut to 32 characters, so " 小明 " is kept as
    // "小明".
    const struct {
        std::optional<std::string> typed;
        std::string kept;  // what the next box proposes
    } steps[] = {
        {std::nullopt, ""},
        {" 小明 ", "小明"},
        {std::nullopt, "小明"},
        {"", "小明"},
        {"   ", "小明"},
        {"Tom", "Tom"},
        {std::string(40, 'x'), std::string(32, 'x')},
    };
    std::string proposed;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.typed.value_or("(cancelled)"));
        window.log.clear();
        window.inputs.push_back(step.typed);
        files.RecFileSave();
        // The proposal appears in the second pair of brackets of the logged input box.
        EXPECT_EQ(window.calls("inputBox"),
                  std::vector<std::string>{"inputBox 保存成绩,输入你的称呼 [] [" + proposed + "]"});
        EXPECT_EQ(memory.name, step.kept);
        proposed = step.kept;
    }
    // The proposal is the name the record carries when the player takes it.
    const fs::path target = scratch.path() / "named.rec";
    window.inputs.push_back(memory.name);
    window.files.push_back(target.string());
    files.RecFileSave();
    // The record stores the name as an extra under kNameKey in code page 936, so the file is
    // decoded before the extra is looked up.
    EXPECT_EQ(findExtra(fromCodePage936(fileBytes(target)), kNameKey), memory.name);
}

// A write that cannot be done tells the player and leaves whatever was there.
class FailedWriteTest : public RecordFilesTest {
  protected:
    // Sport mode makes the clock both stop and restart, so the refusal can be checked in place.
    // The expected order ends with the message box, then "timer1 on", then "tiles shown".
    void expectRefusedWrite(Proc proc, const fs::path& target) {
        window.log.clear();
        game.gameMode = "sport";
        window.files.push_back(target.string());
        save(proc);
        const char* text =
            proc == Proc::Rec ? "成绩文件无法写入，没有保存：" : "进度文件无法写入，没有保存：";
        EXPECT_EQ(window.calls("messageBox"),
                  std::vector<std::string>{"messageBox " + std::string(text) + target.string() +
                                           " [] ok critical"});
        // Told while the clock is still stopped; the clock rule still applies.
        const std::vector<std::string> f = flow();
        ASSERT_GE(f.size(), 3u);
        EXPECT_EQ(f[f.size() - 3].rfind("messageBox", 0), 0u);
        EXPECT_EQ(f[f.size() - 2], "timer1 on");
        // The record was built all the same.
        EXPECT_EQ(checkRecord(game.recordText, proc == Proc::Rec ? kKindRec : kKindSave),
                  RecordCheck::Sound);
    }
};

#ifndef _WIN32
// Makes every write past `bytes` fail, as a full disk would. SIGXFSZ keeps its
// default, which ends the process, so that the writer must see to it itself.
class FileSizeLimit {
  public:
    // Only the soft limit is lowered, so the hard limit is untouched and the destructor can
    // restore the old values. The limit and the signal handler hold until the object leaves scope,
    // so the scope must close before the files are read back.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
        oldHandler_ = std::signal(SIGXFSZ, SIG_DFL);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }

  private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};
#endif

TEST_F(FailedWriteTest, AWriteThatBreaksOffLeavesTheOldFileWhole) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no file-size limit (RLIMIT_FSIZE) to break a write off with";
#else
    for (const Proc proc : {Proc::Rec, Proc::Prog}) {
        const fs::path target = scratch.path() / (proc == Proc::Rec ? "old.rec" : "old.sav");
        writeBytes(target, "the old record, kept");
        {
            const FileSizeLimit limit(64);  // the record is some 600 bytes
            expectRefusedWrite(proc, target);
        }
        // The refused save left the old file byte for byte as it was.
        EXPECT_EQ(fileBytes(target), "the old record, kept");
    }
    {
        const FileSizeLimit limit(64);
        // The same refusal applies to a target that did not exist, and afterwards no file of that
        // name, and no temporary file, is found.
        expectRefusedWrite(Proc::Rec, scratch.path() / "new.rec");
    }
    // No half-written file is left behind, and no new one.
    EXPECT_EQ(namesIn(scratch.path()), (std::vector<std::string>{"old.rec", "old.sav", "prog"}));
#endif
}

TEST_F(RecordFilesTest, ASaveKeepsThePermissionsOfTheFileItReplaces) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows files have no POSIX permission bits to keep";
#else
    // Even a read-only mode (0444) is expected to be replaced by the new record, and the file
    // still carries that same mode afterwards.
    for (const fs::perms mode : {fs::perms(0600), fs::perms(0640), fs::perms(0444)}) {
        SCOPED_TRACE(static_cast<int>(mode));
        const fs::path target = scratch.path() / "kept.rec";
        writeBytes(target, "old");
        fs::permissions(target, mode);
        window.files.push_back(target.string());
        files.RecFileSave();
        EXPECT_EQ(fileBytes(target), game.recordText);
        EXPECT_EQ(fs::status(target).permissions(), mode);
        // A writable mode is restored and the file removed, so each mode starts again from a fresh
        // "old" file.
        fs::permissions(target, fs::perms(0600));
        fs::remove(target);
    }
    EXPECT_EQ(window.count("messageBox"), 0);
#endif
}

TEST_F(FailedWriteTest, AFolderInPlaceOfTheFileStaysAsItWas) {
    const fs::path target = scratch.path() / "taken.rec";
    // A folder with content occupies the target's name. The save must refuse it without disturbing
    // what is inside.
    fs::create_directories(target);
    writeBytes(target / "inside", "kept");
    expectRefusedWrite(Proc::Rec, target);
    EXPECT_EQ(fileBytes(target / "inside"), "kept");
    EXPECT_EQ(namesIn(scratch.path()), (std::vector<std::string>{"prog", "taken.rec"}));
}

TEST_F(FailedWriteTest, AFileInPlaceOfTheFolderIsNotTouched) {
    const fs::path plain = scratch.path() / "plain";
    writeBytes(plain, "kept");
    // The parent of the target is a regular file, so the target path cannot exist. The refusal
    // leaves that file alone.
    expectRefusedWrite(Proc::Prog, plain / "x.sav");
    EXPECT_EQ(fileBytes(plain), "kept");
}

// The new record is written beside the target under a name no file holds yet; files
// of the temporary names that someone else left there are neither reused nor removed.
TEST_F(RecordFilesTest, AForeignTemporaryFileInTheWayIsLeftUntouched) {
    const std::string name = "小明 QOB.rec";
    const fs::path target = scratch.path() / pathFromUtf8(name);
    writeBytes(target, "old");
    // The two temporary names the writer could pick are already taken by foreign files, so it has
    // to pick a third name.
    for (const char* tail : {".qobtmp", ".qobtmp1"})
        writeBytes(fs::path(target) += tail, std::string("foreign ") + tail);
    const std::u8string chosen = target.u8string();
    // The chosen path is handed over as UTF-8 bytes in a std::string, the form the dialog returns.
    window.files.push_back(std::string(chosen.begin(), chosen.end()));
    files.RecFileSave();

    EXPECT_EQ(window.count("messageBox"), 0);
    EXPECT_EQ(fileBytes(target), game.recordText);
    EXPECT_EQ(fileBytes(fs::path(target) += ".qobtmp"), "foreign .qobtmp");
    EXPECT_EQ(fileBytes(fs::path(target) += ".qobtmp1"), "foreign .qobtmp1");
    EXPECT_EQ(namesIn(scratch.path()),
              (std::vector<std::string>{"prog", name, name + ".qobtmp", name + ".qobtmp1"}));
}

TEST_F(RecordFilesTest, AProgressFileReadBackRestoresTheGame) {
    game.gameID = "中文";  // the file holds it in code page 936
    const std::string path = scratch / "g.sav";
    window.files.push_back(path);
    files.ProgFileSave();
    // Checks that the encoded gameID appears as a whole field, between two bars, in the bytes
    // written.
    EXPECT_NE(fileBytes(path).find("|\xD6\xD0\xCE\xC4|"), std::string::npos);
    GameState saved = game;

    // The game is changed before reading, so every field that comes back equal to saved was
    // restored by the read.
    game = otherGame();
    game.board[1][1] = "4";
    window.log.clear();
    window.timer1 = true;
    // A folder set by hand proves that reading keeps the dialog's folder rather than resetting it.
    files.dialog.initDir = "/somewhere";
    window.files.push_back(path);
    files.ProgFileRead();

    // These fields are expected to hold whatever the game has after the read, not the saved
    // values, so they are copied across before describe() compares the rest.
    saved.board[1][1] = "4";
    saved.sizeTally[0] = game.sizeTally[0];
    saved.sizeTally[50] = game.sizeTally[50];
    saved.moveMessage = game.moveMessage;
    EXPECT_EQ(describe(game), describe(saved));
    EXPECT_EQ(flow(), (std::vector<std::string>{"tiles hidden", "showOpen " + path, "showBoard",
                                                "tiles shown"}));
    EXPECT_TRUE(window.timer1);  // a "sport" record leaves the clock alone

    // The open dialog keeps the name and folder its last use left.
    const CommonDialog& d = window.lastDialog;
    EXPECT_EQ(d.flags, kFlagFileMustExist);
    EXPECT_TRUE(d.cancelError);
    EXPECT_EQ(d.filter, "(*.sav)进度文件|*.sav|(*.*)所有文件|*.*");
    EXPECT_EQ(d.fileName, path);
    EXPECT_EQ(d.initDir, "/somewhere");
}

TEST_F(RecordFilesTest, AFileThatIsNoSoundProgressRecordRestoresNothing) {
    const std::string golden = kGoldenSave;
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
        // Files that cannot be taken in at all (empty, missing, a folder, over kRecordFileLimit)
        // leave recordText as it was. Files that can be read but are not a sound progress record
        // still replace recordText with their decoded text, while the game itself stays as it was.
        bool keepsRecordText;  // the file could not be taken in at all
    };
    const std::vector<Case> cases = {
        {"empty file", [](const fs::path& p) { writeBytes(p, ""); }, true},
        {"missing file", [](const fs::path&) {}, true},
        {"folder", [](const fs::path& p) { fs::create_directories(p); }, true},
        // Sound as far as the seal goes, but no record is a mebibyte long.
        {"huge file",
         [&](const fs::path& p) {
             // The golden record, a bar and kRecordFileLimit zeros together go past the file
             // limit, even though the seal would still hold.
             writeBytes(p, golden + "|" + std::string(kRecordFileLimit, '0'));
         },
         true},
        {"score record", [](const fs::path& p) { writeBytes(p, kGoldenRec); }, false},
        {"line end", [&](const fs::path& p) { writeBytes(p, golden + "\r\n"); }, false},
        {"NUL byte",
         [&](const fs::path& p) { writeBytes(p, withField(golden, 9, std::string("0\0", 2))); },
         false},
        {"200 000 bars", [](const fs::path& p) { writeBytes(p, std::string(200000, '|')); }, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path path = scratch.path() / ("in" + std::to_string(++n) + ".sav");
        c.make(path);
        // What the game held before would restore the golden game if read again.
        game = otherGame();
        game.recordText = golden;
        const std::string before = describe(game);
        // The open call is logged with the dialog's file name as it stands before the player
        // picks, so that name is captured beforehand.
        const std::string shown = "showOpen " + files.dialog.fileName;
        window.log.clear();
        window.files.push_back(path.string());
        files.ProgFileRead();

        EXPECT_EQ(describe(game), before);
        EXPECT_EQ(flow(), (std::vector<std::string>{"tiles hidden", shown, kRefusalLog, "showBoard",
                                                    "tiles shown"}));
        EXPECT_EQ(game.recordText, c.keepsRecordText ? golden : fromCodePage936(fileBytes(path)));
    }
}

TEST_F(RecordFilesTest, CancellingTheOpenDialogChangesNothing) {
    // Nothing is queued, so both open dialogs are cancelled and only the tiles are hidden and
    // shown again.
    const std::string before = describe(game);
    files.ProgFileRead();
    files.RecFileUpload();
    EXPECT_EQ(describe(game), before);
    EXPECT_EQ(flow(), (std::vector<std::string>{"tiles hidden", "showOpen ", "tiles shown",
                                                "tiles hidden", "showOpen ", "tiles shown"}));
}

// Turns each "%XX" into the byte with that hex value. A '%' with fewer than two characters after
// it is copied unchanged.
std::string percentDecoded(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

TEST_F(RecordFilesTest, TheUploadAddressCarriesTheFileByteForByte) {
    // Fields 20, 15 and 9 are given reserved URL characters and Chinese text, then the whole
    // record is encoded to code page 936. The query must therefore escape every byte outside the
    // unreserved set.
    const std::string edited = toCodePage936(withField(
        withField(withField(kGoldenRec, 20, "1E+20"), 15, "过关"), 9, "a%2B~ b:c/d?e&f=g#h"));
    const std::string prefix = kSite + "/qob/list/?act=viewform&reccode=";
    game.onlineFlag = true;
    for (const std::string& bytes : {std::string(kGoldenRec), edited}) {
        SCOPED_TRACE(bytes);
        const fs::path path = scratch.path() / "up.rec";
        writeBytes(path, bytes);
        const std::string before = describe(game);
        const std::string shown = "showOpen " + files.dialog.fileName;
        window.log.clear();
        window.files.push_back(path.string());
        files.RecFileUpload();

        const std::vector<std::string> nav = window.calls("navigate ");
        ASSERT_EQ(nav.size(), 1u);
        // Drops the 9 characters of "navigate " to leave the bare address.
        const std::string address = nav[0].substr(9);
        ASSERT_EQ(address.rfind(prefix, 0), 0u);
        const std::string query = address.substr(prefix.size());
        // Only unreserved characters and '%' may remain, and decoding must give back the file's
        // exact bytes.
        EXPECT_EQ(query.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                          "0123456789-._~%"),
                  std::string::npos);
        EXPECT_EQ(percentDecoded(query), bytes);
        EXPECT_EQ(flow(), (std::vector<std::string>{"tiles hidden", shown, nav[0], "focusBrowser",
                                                    "tiles shown"}));
        // recordText takes the decoded file. Once it is cleared, describe() shows nothing else in
        // the game changed.
        EXPECT_EQ(game.recordText, fromCodePage936(bytes));
        game.recordText.clear();
        EXPECT_EQ(describe(game), before);
    }
    const CommonDialog& d = window.lastDialog;
    EXPECT_EQ(d.initDir, saveFolder());
    EXPECT_EQ(d.flags, kFlagFileMustExist);
    EXPECT_TRUE(d.cancelError);
    EXPECT_EQ(d.filter, "(*.rec)进度文件|*.rec|(*.*)所有文件|*.*");
}

TEST_F(RecordFilesTest, OfflineTheUploadOnlyTellsThePlayer) {
    const fs::path path = scratch.path() / "up.rec";
    writeBytes(path, kGoldenRec);
    window.files.push_back(path.string());
    files.RecFileUpload();
    EXPECT_EQ(flow(),
              (std::vector<std::string>{
                  "tiles hidden", "showOpen ",
                  std::string("messageBox ") + kOfflineMessage + " [] ok none", "tiles shown"}));
    // The record is only announced, never sent: recordText is expected to equal the file's
    // content.
    EXPECT_EQ(game.recordText, kGoldenRec);
}

TEST_F(RecordFilesTest, OnlyAFileThatLooksLikeAScoreRecordIsUploaded) {
    const std::string rec = kGoldenRec;
    const std::string notARecord =
        std::string("messageBox ") +
        "这个文件不是成绩记录，没有发布。只能发布“保留成绩”保存的成绩文件（.rec）。" +
        " [] ok none";
    // A score record with pieces after field 200 that fill it to `size` bytes.
    const auto recordOfSize = [&](std::size_t size) {
        // The total size is rec.size() + 3 + (size − rec.size() − 3) = size. For example, size 700
        // with a 600-byte record gives 97 'y's after "|x=".
        return rec + "|x=" + std::string(size - rec.size() - 3, 'y');
    };
    struct Case {
        const char* what;
        std::string content;
        std::string message;  // empty when the record goes out
    };
    // Upload checks the record's shape and size, not its seal: "broken seal" still goes out. A
    // record of exactly kScoreRecordLimit bytes passes, one byte more is refused, and an empty
    // file gets the general refusal instead.
    const std::vector<Case> cases = {
        {"empty file", "", kRefusalLog},
        {"progress record", kGoldenSave, notARecord},
        {"200 fields", rec.substr(0, rec.rfind('|')), notARecord},
        {"not QOB", "QOX" + rec.substr(3), notARecord},
        {"kind in capitals", withField(rec, 1, "REC"), notARecord},
        {"bars only", std::string(300, '|'), notARecord},
        {"larger than any score record", recordOfSize(kScoreRecordLimit + 1), notARecord},
        {"larger than any record file", recordOfSize(kRecordFileLimit + 1), notARecord},
        {"broken seal", withField(rec, 12, "99999"), ""},
        {"as large as a score record can be", recordOfSize(kScoreRecordLimit), ""},
    };
    game.onlineFlag = true;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path path = scratch.path() / ("up" + std::to_string(++n) + ".rec");
        writeBytes(path, c.content);
        game.recordText = "held before";  // an earlier record must not be sent in its place
        const std::string shown = "showOpen " + files.dialog.fileName;
        window.log.clear();
        window.files.push_back(path.string());
        files.RecFileUpload();
        // A record that goes out is navigated to exactly once and becomes recordText, replacing
        // "held before".
        if (c.message.empty()) {
            ASSERT_EQ(window.count("navigate"), 1);
            EXPECT_EQ(game.recordText, c.content);
            continue;
        }
        EXPECT_EQ(flow(),
                  (std::vector<std::string>{"tiles hidden", shown, c.message, "tiles shown"}));
        EXPECT_EQ(game.recordText, "held before");
    }
}

TEST_F(RecordFilesTest, APipeOrADeviceChosenInTheDialogIsRefusedWithoutWaiting) {
#ifdef _WIN32
    GTEST_SKIP() << "a FIFO is POSIX; the check qob_record_verify_device refuses NUL on Windows";
#else
    const fs::path pipe = scratch.path() / "pipe.rec";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    game.onlineFlag = true;
    game.recordText = "held before";
    // The queue alternates pipe and /dev/zero, so the two uploads and the two reads each meet both
    // kinds of file once.
    for (const char* chosen : {pipe.c_str(), "/dev/zero", pipe.c_str(), "/dev/zero"})
        window.files.push_back(chosen);

    std::promise<void> finished;
    std::future<void> done = finished.get_future();
    // The procedures run on their own thread, so an open or read that blocks on the pipe cannot
    // hang the test for good.
    std::thread reader([&] {
        files.RecFileUpload();
        files.RecFileUpload();
        files.ProgFileRead();
        files.ProgFileRead();
        finished.set_value();
    });
    const bool inTime = done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    // A writer that comes and goes releases a reader stuck in open or read.
    for (int i = 0; !inTime && i < 100 &&
                    done.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready;
         ++i) {
        const int fd = open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) close(fd);
    }
    reader.join();
    ASSERT_TRUE(inTime) << "reading a pipe waited for a writer";
    // All four choices are refused with the general message, nothing is uploaded, and the earlier
    // recordText stays.
    EXPECT_EQ(window.calls("messageBox"), std::vector<std::string>(4, kRefusalLog));
    EXPECT_EQ(window.count("navigate"), 0);
    EXPECT_EQ(game.recordText, "held before");
#endif
}

}  // namespace
}  // namespace qob::test
