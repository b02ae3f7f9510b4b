// What the game keeps for the player at home, through the real window: the player's own
// table of finished games and its page, the name the save box proposes, and the pause of
// a timed game, whose record the website still replays.
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>
#include <chrono>
#include <memory>
#include <random>

#include "AppSetup.h"
#include "BoardFrame.h"
#include "BoardGroups.h"
#include "ChallengeSeeds.h"
#include "CodePage936.h"
#include "Form1.h"
#include "GameTimer.h"
#include "LocalScoresFile.h"
#include "PauseCover.h"
#include "ProgressBar.h"
#include "RecordChecks.h"
#include "RecordFileIo.h"
#include "ScriptedDialogs.h"
#include "TileImage.h"
#include "WebBrowser.h"

using namespace qob;

namespace {

const char* const kSportFile = R"({"format": "qob-local-scores", "version": 1, "name": "小明",
  "modes": {"sport": {"games": 2, "scoreSum": 900, "best": [
    {"name": "小明", "total": 500, "level": 2, "rounds": 40, "tiles": 130, "ended": "2026-12-9 20:00:00"},
    {"name": "", "total": 400, "level": 1, "rounds": 30, "tiles": 100, "ended": "2026-12-8 20:00:00"}],
    "days": [{"day": "2026-12-8 0:00:00", "best": 400}, {"day": "2026-12-9 0:00:00", "best": 500}]}}})";

QByteArray withReplaced(const char* text, const char* from, const char* to) {
    QByteArray bytes(text);
    bytes.replace(from, to);
    return bytes;
}

}  // namespace

class HomeTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();

    void theTableFileIsReadOnlyWhenItIsWhole_data();
    void theTableFileIsReadOnlyWhenItIsWhole();
    void theTableFileKeepsWhatALaterVersionAddedToIt();
    void gamesThatEndAreEnteredAndABetterOneIsAnnounced();
    void aDamagedTableIsSetAsideAndANewOneBegins_data();
    void aDamagedTableIsSetAsideAndANewOneBegins();
    void aTableThatCannotBeWrittenStaysForTheRun();
    void theSaveBoxProposesTheLastNameTyped();
    void theLocalPageFollowsTheWindowSize();
    void aHeldTimerKeepsWhatWasLeftOfItsCountdown();
    void pauseHidesTheBoardAndHoldsTheClock();
    void theWaysToPauseAndToGoOn();
    void boxesKeepThePauseAndANewGameEndsIt();
    void aPausedAndResumedGameReplaysOnTheSite();
    void tooltipsTellTheUsesAndMovesLeft();

  private:
    void makeForm();
    QString home() const { return folder->filePath(QStringLiteral("home")); }
    QString tableFile() const { return home() + QStringLiteral("/local-scores.json"); }
    // The figures of a "sport" game, then its clock runs out.
    void endSportGame(std::int32_t total, int level = 1, int tiles = 60);
    void press(Qt::Key key) { QTest::keyClick(form.get(), key); }
    QString page() const { return form->WebBrowser1->toPlainText(); }
    std::optional<LocalTable> tableOnDisk() const;

    std::unique_ptr<QTemporaryDir> folder;
    test::ScriptedDialogs dialogs;
    std::unique_ptr<Form1> form;
    int clockSeconds = 0;  // the window's clock, from 2026-12-10 9:30:12 on
};

void HomeTest::init() {
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
    for (const char* sub : {"images", "data", "help"})
        QVERIFY(QFile::link(QStringLiteral(QOB_TEST_ASSETS "/") + sub, folder->filePath(sub)));
    QVERIFY(QDir().mkpath(home()));
    dialogs = test::ScriptedDialogs();
    clockSeconds = 0;
}

void HomeTest::cleanup() {
    form.reset();
    folder.reset();
}

void HomeTest::makeForm() {
    form.reset();
    form = std::make_unique<Form1>(
        Form1::Setup{folder->path(), "http://127.0.0.1:9", &dialogs,
                     [this] {
                         const int t = 9 * 3600 + 30 * 60 + 12 + clockSeconds;
                         return DateTime{2026, 12, 10, t / 3600, t / 60 % 60, t % 60};
                     },
                     home()});
    form->Form_Load();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    // The table is read once the window is on the screen.
    QTRY_VERIFY(form->WebBrowser1->currentAddress().endsWith(QStringLiteral("ssindex.htm")));
    dialogs.log.clear();
}

void HomeTest::endSportGame(std::int32_t total, int level, int tiles) {
    if (form->state().gameMode != kModeSport) QTest::mouseClick(form->Option1[1], Qt::LeftButton);
    GameState& s = form->state();
    s.totalScore = total;
    s.levelNo = level;
    s.tilesCleared = tiles;
    s.clockValue = 99;
    form->Timer1_Timer();
    QCOMPARE(form->state().clockValue, 0.0);  // a new game runs
}

std::optional<LocalTable> HomeTest::tableOnDisk() const {
    QFile file(tableFile());
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const auto content = parseLocalScores(file.readAll());
    if (!content) return std::nullopt;
    return content->table;
}

// ---- The table's file ----

void HomeTest::theTableFileIsReadOnlyWhenItIsWhole_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("read");
    QTest::newRow("a table") << QByteArray(kSportFile) << true;
    QTest::newRow("an empty table")
        << QByteArray(R"({"format": "qob-local-scores", "version": 1})") << true;
    QTest::newRow("not JSON") << QByteArray("\x89PNG\r\n garbage") << false;
    QTest::newRow("cut short") << QByteArray(kSportFile).left(200) << false;
    QTest::newRow("a JSON list") << QByteArray("[1, 2]") << false;
    QTest::newRow("another program's file")
        << withReplaced(kSportFile, "qob-local-scores", "other-scores") << false;
    QTest::newRow("a later version")
        << withReplaced(kSportFile, "\"version\": 1", "\"version\": 2") << false;
    QTest::newRow("a total as text")
        << withReplaced(kSportFile, "\"total\": 500", "\"total\": \"500\"") << false;
    QTest::newRow("a fraction") << withReplaced(kSportFile, "\"tiles\": 130", "\"tiles\": 130.5")
                                << false;
    QTest::newRow("a total beyond 32 bits")
        << withReplaced(kSportFile, "\"total\": 500", "\"total\": 4294967296") << false;
    QTest::newRow("fewer games than listed")
        << withReplaced(kSportFile, "\"games\": 2", "\"games\": 1") << false;
    QTest::newRow("a moment that does not exist")
        << withReplaced(kSportFile, "2026-12-9 20:00:00", "2026-2-30 20:00:00") << false;
    QTest::newRow("a day with a time")
        << withReplaced(kSportFile, "2026-12-8 0:00:00", "2026-12-8 1:00:00") << false;
    QTest::newRow("a name no record keeps")
        << withReplaced(kSportFile, "\"name\": \"小明\", \"total\"",
                        "\"name\": \" 小明\", \"total\"")
        << false;
    QTest::newRow("a best game without its date")
        << withReplaced(kSportFile, ", \"ended\": \"2026-12-9 20:00:00\"", "") << false;
    QByteArray eleven = R"({"format": "qob-local-scores", "version": 1, "modes": {"lim": {
        "games": 11, "scoreSum": 11, "days": [], "best": [)";
    for (int i = 0; i < 11; ++i)
        eleven +=
            QByteArray(i ? "," : "") +
            R"({"name": "", "total": 1, "level": 0, "rounds": 180, "tiles": 540, "ended": "2026-12-9 20:00:00"})";
    QTest::newRow("eleven best games") << eleven + "]}}}" << false;
    QTest::newRow("a table of a mode no game has")
        << withReplaced(kSportFile, "\"sport\"", "\"challenge\"") << true;
}

void HomeTest::theTableFileIsReadOnlyWhenItIsWhole() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, read);
    const auto content = parseLocalScores(bytes);
    QCOMPARE(content.has_value(), read);
    if (!content || !bytes.contains("\"sport\"")) return;
    const LocalModeTable& sport = content->table.mode(kModeSport);
    QCOMPARE(content->table.playerName, std::string("小明"));
    QCOMPARE(sport.gamesPlayed, 2);
    QCOMPARE(sport.best.size(), std::size_t{2});
    QCOMPARE(sport.best[1].endTime, (DateTime{2026, 12, 8, 20, 0, 0}));
    QCOMPARE(content->table.bestOfWeek(kModeSport, {2026, 12, 10, 0, 0, 0}), 500);
    // Written and read again, the same table.
    QCOMPARE(parseLocalScores(formatLocalScores(content->table))->table, content->table);
}

void HomeTest::theTableFileKeepsWhatALaterVersionAddedToIt() {
    QByteArray bytes(kSportFile);
    bytes.replace("\"modes\": {", "\"theme\": \"dark\", \"modes\": {\"challenge\": {\"x\": 1}, ");
    bytes.replace("\"games\": 2,", "\"games\": 2, \"streak\": 3,");
    auto content = parseLocalScores(bytes);
    QVERIFY(content);
    content->table.enter(kModeSport, LocalEntry{"Tom", 600, 3, 50, 150, {2026, 12, 10, 9, 0, 0}});
    const QJsonObject written =
        QJsonDocument::fromJson(formatLocalScores(content->table, content->object)).object();
    QCOMPARE(written.value("theme").toString(), QStringLiteral("dark"));
    const QJsonObject modes = written.value("modes").toObject();
    QCOMPARE(modes.value("challenge").toObject().value("x").toInt(), 1);
    QCOMPARE(modes.value("sport").toObject().value("streak").toInt(), 3);
    QCOMPARE(modes.value("sport").toObject().value("games").toInt(), 3);
}

// ---- The table through the window ----

// Three games ended by the clock, nothing saved by hand, and one left for a new game:
// the page lists the three, best first, with the count and the average; a fourth that
// beats them is announced with its place.
void HomeTest::gamesThatEndAreEnteredAndABetterOneIsAnnounced() {
    makeForm();
    dialogs.inputs.push_back("小明");  // typed in the first save box, which is then cancelled
    endSportGame(500, 2, 140);
    endSportGame(300);
    endSportGame(400);
    form->state().totalScore = 99999;
    QTest::mouseClick(form->Command1, Qt::LeftButton);  // a new game: this one is left
    QVERIFY(!QDir(folder->filePath("save")).entryList(QDir::Files).size());

    QTest::mouseClick(form->Command4, Qt::LeftButton);  // offline: the player's own table
    QCOMPARE(form->WebBrowser1->currentAddress(), QStringLiteral("qob:local-scores"));
    QString text = page();
    QVERIFY2(text.contains(QStringLiteral("玩完 3 局，平均 400 分，近七天最好 500 分")),
             qPrintable(text));
    // The rows of the table, after its heading.
    const qsizetype rows =
        text.indexOf(QStringLiteral("消珠"), text.indexOf(QStringLiteral("过关模式")));
    QVERIFY(rows > 0);
    QVERIFY(text.indexOf(QStringLiteral("500"), rows) < text.indexOf(QStringLiteral("400"), rows));
    QVERIFY(text.indexOf(QStringLiteral("400"), rows) < text.indexOf(QStringLiteral("300"), rows));
    QVERIFY(text.contains(QStringLiteral("小明")));
    QVERIFY(!text.contains(QStringLiteral("99999")));
    QVERIFY(text.contains(QStringLiteral("常规模式")) &&
            text.contains(QStringLiteral("还没有玩完的一局")));
    // The help pages' frame and look.
    QVERIFY(text.contains(QStringLiteral("珠台之家")));
    QVERIFY(text.contains(QStringLiteral("霁虹珠台 QOB 3.1")));

    endSportGame(900, 3, 200);
    QCOMPARE(form->Label2->text(), QStringLiteral("上一局进入过关模式本机第 1 名！"));
    text = page();  // the page shown follows
    QVERIFY2(text.contains(QStringLiteral("刚玩完的一局是过关模式本机第 1 名！")),
             qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("玩完 4 局，平均 525 分")));
    endSportGame(450);
    QCOMPARE(form->Label2->text(), QStringLiteral("上一局进入过关模式本机第 3 名！"));
    for (int i = 0; i < 5; ++i)
        endSportGame(600);
    QCOMPARE(form->Label2->text(), QStringLiteral("上一局进入过关模式本机第 6 名！"));
    // Ten listed: a game below them is counted, and not announced.
    endSportGame(5);
    QVERIFY(form->Label2->text().isEmpty());

    // Kept for the next run.
    const auto table = tableOnDisk();
    QVERIFY(table);
    QCOMPARE(table->mode(kModeSport).best.size(), kLocalBest);
    QCOMPARE(table->mode(kModeSport).gamesPlayed, 11);
    QCOMPARE(table->mode(kModeSport).best[0].totalScore, 900);
    QCOMPARE(table->mode(kModeSport).best[0].levelNo, 3);
    QCOMPARE(table->mode(kModeSport).best[0].playerName, std::string("小明"));
    makeForm();
    QTest::mouseClick(form->Command4, Qt::LeftButton);
    QVERIFY(page().contains(QStringLiteral("玩完 11 局")));
    QVERIFY(!page().contains(QStringLiteral("刚玩完的一局")));
}

void HomeTest::aDamagedTableIsSetAsideAndANewOneBegins_data() {
    QTest::addColumn<QByteArray>("bytes");  // empty: a folder in the file's place
    QTest::newRow("garbage") << QByteArray("{\"format\": \"qob-local-scores\", \"ver");
    QTest::newRow("a foreign file") << QByteArray(R"({"highscores": [1, 2, 3]})");
    QTest::newRow("far too large") << QByteArray(300 * 1024, ' ');
    QTest::newRow("a folder") << QByteArray();
}

void HomeTest::aDamagedTableIsSetAsideAndANewOneBegins() {
    QFETCH(QByteArray, bytes);
    if (bytes.isEmpty()) {
        QVERIFY(QDir().mkpath(tableFile()));
    } else {
        QFile file(tableFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    makeForm();
    // Told once, in the message line, and the file set aside as it was.
    QTRY_COMPARE(form->Label2->text(),
                 QStringLiteral("本机成绩文件已损坏，已改名保存，另起新表。"));
    const QStringList aside =
        QDir(home()).entryList({QStringLiteral("local-scores-damaged-*.json")}, QDir::AllEntries);
    QCOMPARE(aside.size(), 1);
    if (!bytes.isEmpty()) {
        QFile kept(QDir(home()).filePath(aside[0]));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), bytes);
    }
    QVERIFY(!QFileInfo::exists(tableFile()));

    // The game plays on and its end begins a new table.
    endSportGame(700);
    const auto table = tableOnDisk();
    QVERIFY(table);
    QCOMPARE(table->mode(kModeSport).gamesPlayed, 1);
    QCOMPARE(QDir(home()).entryList({QStringLiteral("local-scores-damaged-*")}, QDir::AllEntries),
             aside);
    QTest::mouseClick(form->Command4, Qt::LeftButton);
    QVERIFY(page().contains(aside[0]));  // the page says where the old table went
    QVERIFY(page().contains(QStringLiteral("玩完 1 局")));
}

void HomeTest::aTableThatCannotBeWrittenStaysForTheRun() {
    // A file in the place of the data folder: nothing can be written there.
    QVERIFY(QDir(home()).removeRecursively());
    QFile blocker(home());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    makeForm();
    endSportGame(800);
    QCOMPARE(form->Label2->text(), QStringLiteral("本机成绩无法保存。"));
    endSportGame(200);
    // Told once; the table goes on for the run.
    QCOMPARE(form->Label2->text(), QStringLiteral("上一局进入过关模式本机第 2 名！"));
    endSportGame(100);
    QTest::mouseClick(form->Command4, Qt::LeftButton);
    QVERIFY(page().contains(QStringLiteral("玩完 3 局")));
    QVERIFY(page().contains(QStringLiteral("本机成绩无法保存到")));
}

void HomeTest::theSaveBoxProposesTheLastNameTyped() {
    makeForm();
    dialogs.inputs = {std::string("  小明  "), std::nullopt, std::string("")};
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(form->Command7, Qt::LeftButton);
    QCOMPARE(dialogs.proposed, (std::vector<std::string>{"", "小明", "小明"}));
    endSportGame(321);
    QCOMPARE(dialogs.proposed.back(), std::string("小明"));  // the game's own save box too

    // Kept with the table, for the next run.
    QCOMPARE(tableOnDisk()->playerName, std::string("小明"));
    QCOMPARE(tableOnDisk()->mode(kModeSport).best[0].playerName, std::string("小明"));
    makeForm();
    dialogs.proposed.clear();
    QTest::mouseClick(form->Command7, Qt::LeftButton);
    QCOMPARE(dialogs.proposed, std::vector<std::string>{"小明"});
}

void HomeTest::theLocalPageFollowsTheWindowSize() {
    makeForm();
    endSportGame(4321);
    QTest::mouseClick(form->Command4, Qt::LeftButton);
    const qreal natural = form->WebBrowser1->zoom();
    // Laid out for the panel's width: nothing runs past it.
    QCOMPARE(form->WebBrowser1->horizontalScrollBar()->maximum(), 0);
    form->resize(1600, 1000);  // as a maximised window on a large screen
    QTRY_VERIFY(form->WebBrowser1->zoom() > natural * 1.5);
    QCOMPARE(form->WebBrowser1->currentAddress(), QStringLiteral("qob:local-scores"));
    QVERIFY(page().contains(QStringLiteral("4321")));
    QCOMPARE(form->WebBrowser1->horizontalScrollBar()->maximum(), 0);
}

// ---- The pause ----

void HomeTest::aHeldTimerKeepsWhatWasLeftOfItsCountdown() {
    GameTimer timer(10000);
    QSignalSpy ticks(&timer, &GameTimer::timeout);
    timer.setEnabled(true);
    QTest::qWait(100);
    timer.setHeld(true);
    QVERIFY(!timer.isTicking());
    QVERIFY(timer.isEnabled());
    timer.setInterval(10000);  // the same interval changes nothing
    QTest::qWait(50);
    timer.setHeld(false);
    QVERIFY(timer.isTicking());
    QVERIFY(timer.remainingTime() <= 9905);  // where it was, not a whole new countdown
    QVERIFY(timer.remainingTime() > 9000);

    // Switched off and on while held: a whole countdown, as without the pause.
    QTest::qWait(100);
    timer.setHeld(true);
    timer.setEnabled(false);
    timer.setEnabled(true);
    QVERIFY(!timer.isTicking());
    timer.setHeld(false);
    QVERIFY(timer.remainingTime() > 9900);

    // What is left is counted down, then whole intervals again.
    timer.setInterval(60);
    QTest::qWait(30);
    timer.setHeld(true);
    QTest::qWait(200);
    QCOMPARE(ticks.count(), 0);
    timer.setHeld(false);
    QVERIFY(timer.remainingTime() <= 60);
    QVERIFY(ticks.wait(1000));
    QVERIFY(timer.isTicking());
    QVERIFY(timer.remainingTime() > 30);
}

void HomeTest::pauseHidesTheBoardAndHoldsTheClock() {
    makeForm();
    QTest::mouseClick(form->Option1[1], Qt::LeftButton);
    form->Timer1_Timer();
    form->Timer1_Timer();
    const GameState before = form->state();
    dialogs.log.clear();
    QVERIFY(form->timer1().isTicking());

    press(Qt::Key_P);
    QVERIFY(form->isPaused());
    QVERIFY(!form->timer1().isTicking());
    QVERIFY(form->timer1().isEnabled());  // as the rules see it
    // Not a tile to be seen: the cover lies over the whole board.
    QVERIFY(form->pauseCover->isVisible());
    for (const TileImage* tile : form->Image1)
        QCOMPARE(form->childAt(tile->mapTo(form.get(), tile->rect().center())),
                 static_cast<QWidget*>(form->pauseCover));
    QVERIFY(form->pauseCover->geometry().contains(form->Frame1->geometry()));
    // The board, the ring buttons and the clock refuse, whatever reaches them.
    QVERIFY(!form->Command8->isEnabled() && !form->Command9->isEnabled());
    QTest::mouseClick(form->Image1[24], Qt::LeftButton);
    form->Command8_Click();
    form->Timer1_Timer();
    QCOMPARE(form->state().board, before.board);
    QCOMPARE(form->state().gameLog.text(), before.gameLog.text());
    QCOMPARE(form->state().clockValue, 2.0);
    QCOMPARE(form->ccrpProgressBar1->value(), 2);
    QVERIFY(dialogs.log.empty());

    // Any key goes on, and is not played: Space on the board does not take a group.
    form->Frame1->setFocus();
    QTest::keyClick(form->Frame1, Qt::Key_Space);
    QVERIFY(!form->isPaused());
    QVERIFY(!form->pauseCover->isVisible());
    QVERIFY(form->timer1().isTicking());
    QVERIFY(form->Command8->isEnabled());
    QCOMPARE(form->state().gameLog.text(), before.gameLog.text());
    form->Timer1_Timer();
    QCOMPARE(form->state().clockValue, 3.0);
}

void HomeTest::theWaysToPauseAndToGoOn() {
    makeForm();
    // Only a timed game pauses.
    press(Qt::Key_P);
    QTest::mouseClick(form->ccrpProgressBar1, Qt::LeftButton);
    QVERIFY(!form->isPaused());

    QTest::mouseClick(form->Option1[1], Qt::LeftButton);
    const struct {
        const char* how;
        std::function<void()> pause, resume;
    } ways[] = {
        {"P, then P", [&] { press(Qt::Key_P); }, [&] { press(Qt::Key_P); }},
        {"Esc, then a click on the cover", [&] { press(Qt::Key_Escape); },
         [&] { QTest::mouseClick(form->pauseCover, Qt::LeftButton); }},
        {"the clock bar, then the clock bar",
         [&] { QTest::mouseClick(form->ccrpProgressBar1, Qt::LeftButton); },
         [&] { QTest::mouseClick(form->ccrpProgressBar1, Qt::LeftButton); }},
        {"P on the side panel, then Esc there",
         [&] {
             form->WebBrowser1->setFocus();
             QTest::keyClick(form->WebBrowser1, Qt::Key_P);
         },
         [&] { QTest::keyClick(form->WebBrowser1, Qt::Key_Escape); }},
        {"the clock's caption, then a key on the side panel",
         [&] { QTest::mouseClick(form->Label3, Qt::LeftButton); },
         [&] { QTest::keyClick(form->WebBrowser1, Qt::Key_A); }},
        {"put away, then Return", [&] { form->showMinimized(); },
         [&] {
             form->showNormal();
             form->activateWindow();
             QVERIFY(QTest::qWaitForWindowActive(form.get()));
             press(Qt::Key_Return);
         }},
    };
    for (const auto& way : ways) {
        way.pause();
        QVERIFY2(form->isPaused(), way.how);
        QVERIFY2(!form->timer1().isTicking(), way.how);
        // A modifier alone is no key to go on with.
        QTest::keyClick(form.get(), Qt::Key_Shift);
        QVERIFY2(form->isPaused(), way.how);
        way.resume();
        QVERIFY2(!form->isPaused(), way.how);
        QVERIFY2(form->timer1().isTicking(), way.how);
    }
}

void HomeTest::boxesKeepThePauseAndANewGameEndsIt() {
    makeForm();
    QTest::mouseClick(form->Option1[1], Qt::LeftButton);
    dialogs.log.clear();
    press(Qt::Key_P);
    // 保留成绩 while paused: its boxes stop and start the clock, the pause holds it still.
    QTest::mouseClick(form->Command7, Qt::LeftButton);
    QCOMPARE(dialogs.log.size(), std::size_t{2});  // the name box and the save dialog
    QVERIFY(form->isPaused());
    QVERIFY(form->timer1().isEnabled() && !form->timer1().isTicking());
    QVERIFY(form->pauseCover->isVisible());
    // A new game asked for and declined keeps it; one started ends it.
    dialogs.answers.push_back(MsgAnswer::Cancel);
    QTest::mouseClick(form->Command1, Qt::LeftButton);
    QVERIFY(form->isPaused());
    QTest::mouseClick(form->Command1, Qt::LeftButton);
    QCOMPARE(dialogs.boxes().size(), std::size_t{2});
    QVERIFY(!form->isPaused());
    QVERIFY(form->timer1().isTicking());
    QVERIFY(form->Command8->isEnabled());
}

// A "sport" game played in the window with pauses in it, one saved while paused: the
// site's own checks accept its record, its log replayed by the rules (规则核对).
void HomeTest::aPausedAndResumedGameReplaysOnTheSite() {
    makeForm();
    QTest::mouseClick(form->Option1[1], Qt::LeftButton);
    const QString path = folder->filePath("paused.rec");
    std::mt19937 random(11);
    int ticks = 0;
    auto tick = [&] {
        if (!form->timer1().isTicking()) return;
        clockSeconds += 4;
        form->Timer1_Timer();
        ++ticks;
    };
    for (int action = 0; action < 120; ++action) {
        if (action % 5 == 0) tick();
        if (action % 20 == 7) {
            press(Qt::Key_P);
            QVERIFY(form->isPaused());
            // What the player tries while paused counts for nothing.
            form->Timer1_Timer();
            QTest::mouseClick(form->Image1[random() % kTileCount], Qt::LeftButton);
            form->Command9_Click();
            clockSeconds += 30;
            if (action == 87) {
                dialogs.inputs.push_back("暂停者");
                dialogs.files.push_back(path.toStdString());
                QTest::mouseClick(form->Command7, Qt::LeftButton);
                QVERIFY(form->isPaused());
            }
            QTest::keyClick(form.get(), Qt::Key_Right);
            QVERIFY(!form->isPaused());
            continue;
        }
        if (form->Command8->isEnabled() && action % 17 == 0) {
            QTest::mouseClick(form->Command8, Qt::LeftButton);
            continue;
        }
        std::vector<int> groups;
        for (int i = 0; i < kTileCount; ++i)
            if (groupAt(form->state().board, i % 7 + 1, i / 7 + 1).size() >= 3) groups.push_back(i);
        if (groups.empty()) continue;
        QTest::mouseClick(form->Image1[groups[random() % groups.size()]], Qt::LeftButton);
    }
    QVERIFY(QFile::exists(path));
    const site::PublishedRecord record(toCodePage936(readRecordFile(path.toStdString()).text));
    const auto now = std::chrono::system_clock::time_point(
        std::chrono::seconds(site::secondsOf(DateTime{2026, 12, 10, 12, 0, 0})));
    // An ordinary game: no day's challenge to replay it on.
    const site::RecordVerdict verdict = site::checkScoreRecord(
        record, now,
        [](const std::string& day) { return site::challengeOfDay(std::string(64, '7'), day); });
    QVERIFY2(verdict.accepted, verdict.reason.c_str());
    // Its log replayed by the rules to the record's game.
    QCOMPARE(verdict.proof, site::Proof::RulesChecked);
    QVERIFY(ticks >= 10);
    QCOMPARE(site::playerNameOf(record.reading.extras.name), std::string("暂停者"));
}

void HomeTest::tooltipsTellTheUsesAndMovesLeft() {
    makeForm();
    QTest::mouseClick(form->Option1[1], Qt::LeftButton);
    QVERIFY(form->Command8->toolTip().contains(QStringLiteral("本关还可用 10 次")));
    QVERIFY(form->ccrpProgressBar1->toolTip().contains(QStringLiteral("时钟还剩 100 格")));
    for (int use = 1; use <= 10; ++use) {
        QTest::mouseClick(use % 2 ? form->Command8 : form->Command9, Qt::LeftButton);
        const QString left = use < 10 ? QStringLiteral("本关还可用 %1 次").arg(10 - use)
                                      : QStringLiteral("本关的 10 次已经用完");
        QVERIFY2(form->Command9->toolTip().contains(left), qPrintable(form->Command9->toolTip()));
    }
    form->Timer1_Timer();
    QVERIFY(form->Label3->toolTip().contains(QStringLiteral("时钟还剩 99 格")));

    QTest::mouseClick(form->Option1[2], Qt::LeftButton);
    QVERIFY(form->ccrpProgressBar1->toolTip().contains(QStringLiteral("还剩 180 步")));
    form->state().roundNo = 170;
    form->showBoard();
    QVERIFY(form->Label3->toolTip().contains(QStringLiteral("还剩 10 步")));
    QVERIFY(form->Command8->toolTip().contains(QStringLiteral("只在过关模式中可用")));
}

int main(int argc, char* argv[]) {
    prepareApplication();
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    setUpApplication();
    HomeTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "HomeTest.moc"
