// The window driven as a player drives it: mouse clicks on tiles and buttons, with
// most boxes answered by a script and a few by pressing the real dialogs' buttons.
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <map>
#include <memory>
#include <random>

#include "AppSetup.h"
#include "BoardFrame.h"
#include "BoardGroups.h"
#include "Form1.h"
#include "GameTimer.h"
#include "ProgressBar.h"
#include "RecordFileIo.h"
#include "RecordReplay.h"
#include "ScriptedDialogs.h"
#include "SoundPlayer.h"
#include "TileImage.h"
#include "WebBrowser.h"

using namespace qob;

namespace {

// Turns board coordinates (x and y from 1 to 7) into the row-major tile index used by `Image1`.
// For example, (3,1) gives 2 and (7,7) gives 48.
int imageOf(int x, int y) {
    return (y - 1) * 7 + (x - 1);
}

// A board where no two touching tiles are equal, with kind 8 at the given cells and
// a spare group of kind 9 at the top of the right column, which keeps the game going.
void setBoard(GameState& s, std::initializer_list<std::pair<int, int>> eights) {
    // `(x + 3y) mod 7` differs by 1 between side neighbours, by 3 between vertical ones and by 2
    // or 4 along diagonals, so no two touching cells match. For example, (1,1) gives '5' and (2,1)
    // gives '6'.
    for (int y = 1; y <= 7; ++y)
        for (int x = 1; x <= 7; ++x)
            s.board[x][y] = std::string(1, char('1' + (x + 3 * y) % 7));
    // The three 9s in column 7, rows 2 to 4, form a group that is always playable, so the game
    // never finds the board stuck.
    for (int y = 2; y <= 4; ++y)
        s.board[7][y] = "9";
    // The eights are written last and override both the pattern and the 9s. A test can therefore
    // place eights anywhere, even over the spare group.
    for (auto [x, y] : eights)
        s.board[x][y] = "8";
}

// Presses a button of the next modal box or dialog once it is open, after letting
// the test change the dialog (type a name, say).
void whenModalOpens(std::function<void(QWidget*)> act) {
    // The timer is made on the heap and is not parented, because the modal box's own event loop,
    // started by the caller after this returns, is what fires it. It frees itself once it has
    // acted.
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            // The timer stops before `act` runs. `act` may open the next modal through another
            // `whenModalOpens`, and a timer still running would act twice on the same box.
            poll->stop();
            poll->deleteLater();
            act(modal);
        }
    });
    poll->start();
}

// Strips mnemonic ampersands so labels compare by their visible text. It returns nullptr when no
// button matches, and callers dereference the result directly.
QPushButton* buttonLabelled(QWidget* box, const QString& text) {
    for (auto* b : box->findChildren<QPushButton*>())
        if (b->text().remove('&') == text) return b;
    return nullptr;
}

// What is wrong with the board as drawn, or nothing: every framed tile must show its
// border on all four sides, and every other tile its own picture inside its edge
// pixels (which it shares with its neighbours), with no line over it.
QString boardDrawingFault(Form1& form) {
    // The frame is grabbed as one image, so frames or preview lighting that a tile paints over its
    // neighbours' pixels are checked too.
    const QImage board = form.Frame1->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The border colour is read from tile 0's palette; all tiles are assumed to draw their frames
    // in this one colour.
    const QRgb line = form.Image1[0]->palette().color(QPalette::WindowText).rgb();
    for (const TileImage* tile : form.Image1) {
        const QRect r = tile->geometry();
        if (tile->isBordered()) {
            // The width bounds the vertical edges as well, which holds for the square 61×61 tiles.
            // The first pixel off the line is reported relative to the tile's corner.
            for (int k = 0; k < r.width(); ++k)
                for (QPoint p : {QPoint(r.left() + k, r.top()), QPoint(r.left() + k, r.bottom()),
                                 QPoint(r.left(), r.top() + k), QPoint(r.right(), r.top() + k)})
                    if (board.pixel(p) != line)
                        return QStringLiteral("tile %1: no border at %2,%3")
                            .arg(tile->index())
                            .arg(p.x() - r.left())
                            .arg(p.y() - r.top());
            continue;
        }
        // The tile's own pixmap is the reference picture: an unframed tile that is not lit must
        // show it unchanged in its interior.
        const QImage picture = tile->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
        const auto& preview = form.Frame1->preview();
        // A previewed tile is compared only at its centre, which must be strictly lighter than the
        // picture's centre.
        if (std::find(preview.begin(), preview.end(), tile->index()) != preview.end()) {
            // A tile of the previewed group: lighter in its middle.
            const QColor seen(board.pixel(r.center())),
                own(picture.pixel(r.width() / 2, r.height() / 2));
            if (seen.lightness() <= own.lightness())
                return QStringLiteral("tile %1: not lit").arg(tile->index());
            continue;
        }
        // Only the interior is compared, from 1 to size−2. The one-pixel edge is shared with
        // neighbouring tiles, whose frames may cover it.
        for (int y = 1; y < r.height() - 1; ++y)
            for (int x = 1; x < r.width() - 1; ++x)
                if (board.pixel(r.left() + x, r.top() + y) != picture.pixel(x, y))
                    return QStringLiteral("tile %1: drawn over at %2,%3")
                        .arg(tile->index())
                        .arg(x)
                        .arg(y);
    }
    return {};
}

std::vector<int> tilesOf(std::initializer_list<std::pair<int, int>> cells) {
    std::vector<int> tiles;
    for (auto [x, y] : cells)
        tiles.push_back(imageOf(x, y));
    // The cells are sorted because `preview()` is compared with whole-vector equality, so both
    // sides must be in ascending tile order.
    std::sort(tiles.begin(), tiles.end());
    return tiles;
}

// The result is collected in `Image1` order, which is ascending by index, matching the ascending
// `framed` lists the tests build.
std::vector<int> borderedTiles(Form1& form) {
    std::vector<int> framed;
    for (const TileImage* tile : form.Image1)
        if (tile->isBordered()) framed.push_back(tile->index());
    return framed;
}

}  // namespace

class Form1Test : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();

    void startsAsAfterLoad();
    void controlsStandWhereTheyBelong();
    void framesOfNewTilesAreDrawnWhole();
    void theBoardComesAfterTheStartButtonInTheTabOrder();
    void arrowsMoveTheCursorAndStopAtTheEdges_data();
    void arrowsMoveTheCursorAndStopAtTheEdges();
    void spaceOrReturnClicksTheTileUnderTheCursor_data();
    void spaceOrReturnClicksTheTileUnderTheCursor();
    void aBoxTakesTheKeysWhileItIsOpen();
    void theGroupUnderThePointerIsPreviewed_data();
    void theGroupUnderThePointerIsPreviewed();
    void thePreviewFollowsTheCursorAndTheBoard();
    void thePreviewGoesWhenThePointerLeavesOrABoxOpens();
    void theTableScalesWithTheWindow_data();
    void theTableScalesWithTheWindow();
    void largeTilesUseTheSharperPicturesOfTheGifsTheyWereDrawnFrom();
    void tileClickRemovesAGroup();
    void tileClickOnASmallGroupIsRefused();
    void clickAfterTheGameStoppedStartsANewGame();
    void statusLineAndBarsFollowTheMode_data();
    void statusLineAndBarsFollowTheMode();
    void sportMoveCompletesALevel();
    void hundredthTickEndsTheGameAndTheBarTurnsRed();
    void clockStopsTickingAtIntervalZero();
    void the180thLimMoveEndsTheGame();
    void ringButtonsRestAfterTenUses();
    void fourRotationsGiveTheBoardBack();
    void reshuffleKeepsTheInnerTiles();
    void cancelledModeChangeKeepsTheModeAndAsksOnce();
    void acceptedModeChangeStartsTheNewMode();
    void missingPicturesAndSoundsDoNotStopTheGame();
    void aMissingAudioDeviceIsToldOnceARun();
    void realBoxesRefuseAClickAndCancelAModeChange();
    void realDialogsSaveAScoreRecord();
    void anInstalledGameSavesInThePlayersOwnFolder();
    void gamesPlayedInTheWindowReplayFromTheirRecords_data();
    void gamesPlayedInTheWindowReplayFromTheirRecords();

  private:
    // A window on the program folder, its boxes answered by the script or, with
    // realDialogs, the real boxes and dialogs.
    void makeForm(const QString& folder, bool realDialogs = false, bool installed = false);
    // The click goes to the tile widget itself, as a player's click would, rather than through a
    // method of the form.
    void clickTile(int x, int y) {
        QTest::mouseClick(form->Image1[static_cast<std::size_t>(imageOf(x, y))], Qt::LeftButton);
    }
    // The window active and the board reached with the keyboard.
    bool focusBoard() {
        // This returns false when the window manager will not activate the window, so the test
        // fails through QVERIFY instead of sending keys to an inactive window.
        form->activateWindow();
        if (!QTest::qWaitForWindowActive(form.get())) return false;
        form->Frame1->setFocus(Qt::TabFocusReason);
        return form->Frame1->hasFocus();
    }
    void pressKeys(const QString& keys) {
        // `at` throws on any letter other than L, R, U or D, so a mistyped key string stops the
        // test instead of being skipped silently.
        static const std::map<QChar, Qt::Key> kKeys = {
            {'L', Qt::Key_Left}, {'R', Qt::Key_Right}, {'U', Qt::Key_Up}, {'D', Qt::Key_Down}};
        for (QChar k : keys)
            QTest::keyClick(form->Frame1, kKeys.at(k));
    }

    // The members are declared so that `folder` outlives the form built over it; `cleanup` still
    // resets the form first.
    std::unique_ptr<QTemporaryDir> folder;
    test::ScriptedDialogs dialogs;
    std::unique_ptr<Form1> form;
};

void Form1Test::init() {
    // A program folder of its own for every test, with the game's files in it.
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
    for (const char* sub : {"images", "data", "help"})
        QVERIFY(QFile::link(QStringLiteral(QOB_TEST_ASSETS "/") + sub, folder->filePath(sub)));
    // The scripted dialogs are reset so that queued answers, inputs and hooks left by an earlier
    // test do not answer this test's boxes.
    dialogs = test::ScriptedDialogs();
    makeForm(folder->path());
}

void Form1Test::makeForm(const QString& programFolder, bool realDialogs, bool installed) {
    // The old window is destroyed before the new one is built. Two live windows would share the
    // scripted dialogs and the sound device.
    form.reset();
    // The setup uses a local address that serves nothing, so the browser panel makes no outside
    // requests. The clock is fixed at 2026-12-10 9:30:12, which is why titles and file names
    // contain "93012". Passing nullptr in place of the scripted dialogs makes the form show real
    // boxes.
    form = std::make_unique<Form1>(Form1::Setup{
        programFolder, "http://127.0.0.1:9", realDialogs ? nullptr : &dialogs,
        [] { return DateTime{2026, 12, 10, 9, 30, 12}; }, folder->filePath("home"), installed});
    form->Form_Load();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    // Boxes from loading are dropped, so each test's `dialogs.log` and `boxes()` hold only what
    // the test itself caused.
    dialogs.log.clear();
}

void Form1Test::cleanup() {
    // The form goes before its program folder, since the window still refers to pictures and
    // sounds inside it.
    form.reset();
    folder.reset();
}

void Form1Test::startsAsAfterLoad() {
    QCOMPARE(form->windowTitle(), QStringLiteral("霁虹珠台 QOB 3.1"));
    QVERIFY(form->Option1[0]->isChecked());
    QCOMPARE(form->state().gameMode, std::string("game"));
    QCOMPARE(form->Label1->text(), QStringLiteral("总分:0 分:0  奖:0  关:0 轮:0(0)  类型:game"));
    QCOMPARE(form->Frame6->title(), QStringLiteral("游戏 [开始:2026-12-10 9:30:12]"));
    QCOMPARE(form->Check1->text(), QStringLiteral("Internet"));
    // The Internet box shows the partial state and is disabled: the game starts offline, as
    // `onlineFlag` confirms below.
    QCOMPARE(form->Check1->checkState(), Qt::PartiallyChecked);
    QVERIFY(!form->Check1->isEnabled());
    // The page follows as soon as the window is on the screen.
    QTRY_VERIFY(form->WebBrowser1->currentAddress().endsWith(QStringLiteral("/help/ssindex.htm")));
    QVERIFY(!form->state().onlineFlag);
    // The second timer runs from the start with a 20-second interval, while the game clock,
    // `timer1`, stays off in "game" mode.
    QVERIFY(form->timer2().isActive());
    QCOMPARE(form->timer2().interval(), 20000);
    QVERIFY(!form->timer1().isEnabled());
    for (QPushButton* b : {form->Command10, form->Command2})
        QVERIFY(!b->isEnabled());
    for (QPushButton* b : form->linkButtons)
        QVERIFY(!b->isEnabled());
    for (QPushButton* b : {form->Command8, form->Command9})
        QVERIFY(!b->isEnabled());
    for (TileImage* tile : form->Image1)
        QVERIFY(!tile->pixmap().isNull());
    // The start sound is taken from the program folder's `data` subfolder, which `init` linked to
    // the test assets.
    QCOMPARE(form->sound().lastSource(), folder->filePath("data/startgame.wav"));
}

void Form1Test::controlsStandWhereTheyBelong() {
    // These are the natural sizes; `theTableScalesWithTheWindow` shows them to be the minimum size
    // and the base for scaling.
    QCOMPARE(form->size(), QSize(786, 514));
    QCOMPARE(form->Frame1->geometry(), QRect(27, 30, 431, 435));
    QCOMPARE(form->Image1[0]->geometry(), QRect(6, 10, 61, 61));
    QCOMPARE(form->Image1[48]->geometry(), QRect(366, 370, 61, 61));
    QCOMPARE(form->ccrpProgressBar1->geometry(), QRect(5, 32, 16, 389));
    QCOMPARE(form->WebBrowser1->geometry(), QRect(484, 134, 297, 355));
    QCOMPARE(form->Option1[2]->geometry(), QRect(144, 24, 71, 13));
    QCOMPARE(form->Command17->parentWidget(), form->Frame6);
    // The board frame and its backdrop overlap, so their order among the window's children decides
    // which one paints on top.
    QVERIFY(form->Frame1->geometry().intersects(form->Frame5->geometry()));
    // The board frame lies above its backdrop.
    QVERIFY(form->children().indexOf(form->Frame1) > form->children().indexOf(form->Frame5));
}

void Form1Test::framesOfNewTilesAreDrawnWhole() {
    // Three tiles taken side by side in the bottom row bring three new ones side by side
    // into the top row; then a column taken under the middle one brings it anew, and two
    // below it, while its neighbours are new no more.
    struct Move {
        std::initializer_list<std::pair<int, int>> group;
        std::vector<int> framed;
    };
    // Each move names the eights that `setBoard` places and the three top-row tiles expected to be
    // framed once they fall in. The third group touches only at corners, at (6,6), and still
    // clears three columns.
    const Move moves[] = {
        {{{2, 7}, {3, 7}, {4, 7}}, {imageOf(2, 1), imageOf(3, 1), imageOf(4, 1)}},
        {{{3, 5}, {3, 6}, {3, 7}}, {imageOf(3, 1), imageOf(3, 2), imageOf(3, 3)}},
        {{{5, 7}, {6, 6}, {7, 7}}, {imageOf(5, 1), imageOf(6, 1), imageOf(7, 1)}},
    };
    QCOMPARE(boardDrawingFault(*form), QString());
    for (const Move& move : moves) {
        // The board is rebuilt before every move, so each click removes just its own group of
        // three and nothing left from the move before.
        setBoard(form->state(), move.group);
        // The group's first cell is clicked; any member would remove the same group.
        clickTile(move.group.begin()->first, move.group.begin()->second);
        QCOMPARE(borderedTiles(*form), move.framed);
        // The pointer away, so that nothing but the frames lies over the tiles.
        QTest::mouseMove(form->Command1);
        // The drawing check runs after every move, so a frame drawn over a neighbour or a stale
        // frame from the move before is caught as it happens.
        QCOMPARE(boardDrawingFault(*form), QString());
    }
    // Redrawing the board clears the frames: new tiles are marked only until the next full redraw.
    form->showBoard();
    QVERIFY(borderedTiles(*form).empty());
    QCOMPARE(boardDrawingFault(*form), QString());
}

void Form1Test::theBoardComesAfterTheStartButtonInTheTabOrder() {
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    form->Command1->setFocus();
    // A real Tab key goes through Qt's focus chain. The check therefore holds for the tab order
    // set on the widgets, not only for `setFocus`.
    QTest::keyClick(form->Command1, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form->Frame1);
    // The keyboard cursor is visible only while the board has focus; the Tab away hides it again.
    QVERIFY(form->Frame1->cursorShown());
    QTest::keyClick(form->Frame1, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form->WebBrowser1);
    QVERIFY(!form->Frame1->cursorShown());
    form->Frame1->setFocus();
    // Backtab takes focus back from the board to the start button, so the chain holds in both
    // directions.
    QTest::keyClick(form->Frame1, Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), form->Command1);
}

void Form1Test::arrowsMoveTheCursorAndStopAtTheEdges_data() {
    QTest::addColumn<int>("pointed");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("cursor");
    QTest::newRow("left edge") << imageOf(1, 4) << "LL" << imageOf(1, 4);
    QTest::newRow("top edge") << imageOf(4, 1) << "U" << imageOf(4, 1);
    // Nine steps right from column 1 stop at column 7 after six steps; the extra presses are
    // ignored at the edge.
    QTest::newRow("along the row") << imageOf(1, 2) << "RRRRRRRRR" << imageOf(7, 2);
    QTest::newRow("down the column") << imageOf(3, 1) << "DDDDDDDDD" << imageOf(3, 7);
    QTest::newRow("bottom-right corner") << imageOf(7, 7) << "RDRD" << imageOf(7, 7);
    QTest::newRow("round a square") << imageOf(4, 4) << "RDLU" << imageOf(4, 4);
    // The diagonal case goes (2,2)→(3,2)→(3,3)→(4,3)→(4,4)→(3,4)→(3,3).
    QTest::newRow("diagonal") << imageOf(2, 2) << "RDRDLU" << imageOf(3, 3);
}

void Form1Test::arrowsMoveTheCursorAndStopAtTheEdges() {
    QFETCH(int, pointed);
    QFETCH(QString, keys);
    QFETCH(int, cursor);
    // Keys reach the board only while the window is active and the board has focus, so a failure
    // here stops the test before any key is sent.
    QVERIFY(focusBoard());
    // The keys go on from the tile the pointer was over.
    QTest::mouseMove(form->Image1[static_cast<std::size_t>(pointed)]);
    // A pointer move alone sets the cursor tile, so the key presses start from where the mouse
    // last rested.
    QCOMPARE(form->Frame1->cursorTile(), pointed);
    pressKeys(keys);
    QCOMPARE(form->Frame1->cursorTile(), cursor);
    QVERIFY(form->Frame1->cursorShown());
    // The keys moved nothing on the board.
    QCOMPARE(form->state().roundNo, 0);
    QVERIFY(dialogs.log.empty());
}

void Form1Test::spaceOrReturnClicksTheTileUnderTheCursor_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("space") << int(Qt::Key_Space);
    QTest::newRow("return") << int(Qt::Key_Return);
    QTest::newRow("enter") << int(Qt::Key_Enter);
}

void Form1Test::spaceOrReturnClicksTheTileUnderTheCursor() {
    QFETCH(int, key);
    // The cursor starts at (1,1), which holds one of a diagonal pair of eights. The first key
    // press therefore tries a group of two.
    setBoard(form->state(), {{3, 5}, {3, 6}, {4, 7}, {5, 7}, {6, 7}, {1, 1}, {2, 2}});
    form->showBoard();
    QVERIFY(focusBoard());
    // With no pointer move, the cursor starts at tile 0, the top-left corner.
    QCOMPARE(form->Frame1->cursorTile(), imageOf(1, 1));
    // A group of two is refused as a click on it is.
    QTest::keyClick(form->Frame1, Qt::Key(key));
    // The key is refused with the same critical box as a mouse click, and the round stays at 0.
    QCOMPARE(dialogs.boxes(),
             std::vector<std::string>{"messageBox 一次消掉大于2个泡泡，才能继续。 [] ok critical"});
    QCOMPARE(form->state().roundNo, 0);
    // From (1,1), three steps right and six down reach (4,7), a member of the group of five that
    // joins (3,6) by a corner.
    pressKeys("RRRDDDDDD");
    QCOMPARE(form->Frame1->cursorTile(), imageOf(4, 7));
    QTest::keyClick(form->Frame1, Qt::Key(key));
    QCOMPARE(form->state().roundNo, 1);
    // A group of five gives a round score of 27, the same as the mouse click in
    // `tileClickRemovesAGroup`.
    QCOMPARE(form->Label2->text(), QStringLiteral("本轮:[5,27]非常好，你有高超灵感"));
    QVERIFY(form->Image1[imageOf(3, 1)]->isBordered());
    // Straight on with the mouse, and back to the keys from where the mouse clicked.
    setBoard(form->state(), {{6, 1}, {6, 2}, {7, 1}, {1, 7}, {2, 7}, {3, 7}});
    // The mouse click removes (6,1), (6,2) and (7,1), a group of three, and hides the keyboard
    // cursor.
    clickTile(6, 1);
    QCOMPARE(form->state().roundNo, 2);
    // A mouse click hides the cursor, but the board keeps focus, so the following keys move from
    // the clicked tile.
    QVERIFY(!form->Frame1->cursorShown());
    setBoard(form->state(), {{1, 7}, {2, 7}, {3, 7}});
    // From (6,1), five steps left reach (1,1) and six down reach (1,7), a member of the bottom-row
    // group.
    pressKeys("LLLLLDDDDDD");
    QTest::keyClick(form->Frame1, Qt::Key(key));
    QCOMPARE(form->state().roundNo, 3);
    // The total of 11 is 5 from the key press, 3 from the mouse click and 3 from the last key
    // press.
    QCOMPARE(form->state().tilesCleared, 11);
}

void Form1Test::aBoxTakesTheKeysWhileItIsOpen() {
    // The board is rebuilt with real boxes, because only a real modal box takes the keys away from
    // the window.
    makeForm(folder->path(), true);
    setBoard(form->state(), {{1, 1}});
    form->showBoard();
    QVERIFY(focusBoard());

    // The value starts at −1, so an action that never ran fails the comparison with 0.
    int cursorWhileOpen = -1;
    whenModalOpens([&](QWidget* modal) {
        // Keys sent to the window go nowhere while the box is open; the box takes its own.
        QTest::keyClick(form->windowHandle(), Qt::Key_Right);
        // Had Space reached the board while the box was open, it would have clicked the lone eight
        // again and opened a second box.
        QTest::keyClick(form->windowHandle(), Qt::Key_Space);
        cursorWhileOpen = form->Frame1->cursorTile();
        // Return goes to the box itself and presses its default button, which closes it and lets
        // the click handler finish.
        QTest::keyClick(modal, Qt::Key_Return);
    });
    QTest::keyClick(form->Frame1, Qt::Key_Space);
    // Tile 0 shows that the Right key sent while the box was open moved nothing.
    QCOMPARE(cursorWhileOpen, 0);
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(form->state().roundNo, 0);
    // Back in the window (the window manager's part), the board has the keys again.
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QCOMPARE(QApplication::focusWidget(), form->Frame1);
    QVERIFY(form->Frame1->cursorShown());
    QTest::keyClick(form->windowHandle(), Qt::Key_Right);
    QCOMPARE(form->Frame1->cursorTile(), 1);
}

void Form1Test::theGroupUnderThePointerIsPreviewed_data() {
    QTest::addColumn<int>("pointed");
    QTest::addColumn<std::vector<int>>("lit");
    // Kind 8 at: a group of five touching at sides and corners, a pair, one alone.
    QTest::newRow("group of five")
        << imageOf(4, 7) << tilesOf({{3, 5}, {3, 6}, {4, 7}, {5, 7}, {6, 7}});
    QTest::newRow("its other end")
        << imageOf(3, 5) << tilesOf({{3, 5}, {3, 6}, {4, 7}, {5, 7}, {6, 7}});
    // A pair is not previewed: only a group the rules would let the player remove is lit.
    QTest::newRow("pair") << imageOf(1, 1) << std::vector<int>{};
    // (7,1) is an eight with a 9 below it and a patterned tile to its left, so it has no equal
    // neighbour.
    QTest::newRow("alone") << imageOf(7, 1) << std::vector<int>{};
    // The patterned tiles around them touch no equal tile.
    QTest::newRow("single tile") << imageOf(5, 3) << std::vector<int>{};
}

void Form1Test::theGroupUnderThePointerIsPreviewed() {
    QFETCH(int, pointed);
    QFETCH(std::vector<int>, lit);
    setBoard(form->state(), {{3, 5}, {3, 6}, {4, 7}, {5, 7}, {6, 7}, {1, 1}, {2, 2}, {7, 1}});
    form->showBoard();
    // The board is copied before the pointer moves, so the later equality check catches any change
    // that hovering made.
    const Grid board = form->state().board;
    QTest::mouseMove(form->Image1[static_cast<std::size_t>(pointed)]);
    QCOMPARE(form->Frame1->preview(), lit);
    QCOMPARE(boardDrawingFault(*form), QString());
    // Looking changes nothing.
    QVERIFY(form->state().board == board);
    QCOMPARE(form->state().roundNo, 0);
    QVERIFY(dialogs.log.empty());
}

void Form1Test::thePreviewFollowsTheCursorAndTheBoard() {
    // Three of kind 8 in the bottom row, three of kind 9 above them in a bend.
    setBoard(form->state(), {{1, 7}, {2, 7}, {3, 7}});
    // The bent group of 9s sits directly above the left two eights, so it falls into the bottom
    // row once the eights are removed.
    for (auto [x, y] : {std::pair{1, 6}, {2, 6}, {2, 5}})
        form->state().board[x][y] = "9";
    form->showBoard();
    QVERIFY(focusBoard());
    QVERIFY(form->Frame1->preview().empty());
    // Six steps down from (1,1) reach (1,7), a member of the three eights, which are lit at once.
    pressKeys("DDDDDD");
    QCOMPARE(form->Frame1->preview(), tilesOf({{1, 7}, {2, 7}, {3, 7}}));
    // One step up reaches (1,6), and the preview switches to the bent group of 9s.
    pressKeys("U");
    QCOMPARE(form->Frame1->preview(), tilesOf({{1, 6}, {2, 6}, {2, 5}}));
    // The pointer takes over, and after the click the nines have fallen under it.
    QTest::mouseMove(form->Image1[imageOf(2, 7)]);
    QCOMPARE(form->Frame1->preview(), tilesOf({{1, 7}, {2, 7}, {3, 7}}));
    // Each of the first three columns loses its bottom tile. (1,6) falls to (1,7), (2,6) falls to
    // (2,7), (2,5) falls to (2,6), and (3,6) falls to (3,7).
    clickTile(2, 7);
    QCOMPARE(form->state().roundNo, 1);
    QCOMPARE(form->state().board[2][7], std::string("9"));
    // The preview follows the new board under the still pointer: the nines are now at (1,7), (2,7)
    // and (2,6).
    QCOMPARE(form->Frame1->preview(), tilesOf({{1, 7}, {2, 7}, {2, 6}}));
    QTest::mouseMove(form->Command1);
    QCOMPARE(boardDrawingFault(*form), QString());
    // A stopped game shows nothing: a click would start a new one first.
    form->state().gameState = "stop";
    form->showBoard();
    QTest::mouseMove(form->Image1[imageOf(2, 7)]);
    // The state is changed directly and the board redrawn, so the hover check sees a stopped game
    // without a box being asked.
    QVERIFY(form->Frame1->preview().empty());
}

void Form1Test::thePreviewGoesWhenThePointerLeavesOrABoxOpens() {
    setBoard(form->state(), {{1, 7}, {2, 7}, {3, 7}});
    form->showBoard();
    QTest::mouseMove(form->Image1[imageOf(1, 7)]);
    QCOMPARE(form->Frame1->preview(), tilesOf({{1, 7}, {2, 7}, {3, 7}}));
    // Moving onto the start button counts as leaving the board, and the lighting goes at once.
    QTest::mouseMove(form->Command1);
    QVERIFY(form->Frame1->preview().empty());

    QTest::mouseMove(form->Image1[imageOf(1, 7)]);
    QVERIFY(!form->Frame1->preview().empty());
    // The value starts as {−1}, so the comparison fails if the hook never ran while the box was
    // open.
    std::vector<int> litDuringBox{-1};
    // The hook runs while the box is open, so it sees whether the preview was cleared before the
    // box appeared.
    dialogs.duringBox = [&](const std::string&) { litDuringBox = form->Frame1->preview(); };
    // Cancel leaves the game as it was, so the only effect under test is the preview clearing
    // while the box is shown.
    dialogs.answers.push_back(MsgAnswer::Cancel);
    form->Command1_Click();
    // The preview is empty during the box and stays empty after it, until the pointer moves again.
    QCOMPARE(litDuringBox, std::vector<int>{});
    QVERIFY(form->Frame1->preview().empty());
    // Back when the pointer moves again.
    QTest::mouseMove(form->Image1[imageOf(2, 7)]);
    QCOMPARE(form->Frame1->preview(), tilesOf({{1, 7}, {2, 7}, {3, 7}}));
}

void Form1Test::theTableScalesWithTheWindow_data() {
    QTest::addColumn<QSize>("window");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QPoint>("offset");
    // The scale is the smaller of the width and height ratios. Extra space along the other axis is
    // split evenly, so 1000 wide gives (1000 − 786) / 2 = 107.
    QTest::newRow("natural") << QSize(786, 514) << 1.0 << QPoint(0, 0);
    QTest::newRow("twice") << QSize(1572, 1028) << 2.0 << QPoint(0, 0);
    // In this case the width ratio is 2.25 and the height ratio is 2, so 2 is used and 200 spare
    // pixels give an offset of 100.
    QTest::newRow("twice, wider") << QSize(1772, 1028) << 2.0 << QPoint(100, 0);
    QTest::newRow("twice, taller") << QSize(1572, 1228) << 2.0 << QPoint(0, 100);
    QTest::newRow("wider only") << QSize(1000, 514) << 1.0 << QPoint(107, 0);
    // 1179 × 771 is the natural size times 1.5 within rounding. Its tile size, 92, is checked
    // again in `largeTilesUseTheSharperPicturesOfTheGifsTheyWereDrawnFrom`.
    QTest::newRow("one and a half") << QSize(1179, 771) << 1.5 << QPoint(0, 0);
}

void Form1Test::theTableScalesWithTheWindow() {
    QFETCH(QSize, window);
    QFETCH(double, scale);
    QFETCH(QPoint, offset);
    // The controls are a mix of direct children of the window and controls inside frames, so both
    // the offset rule and plain scaling are covered.
    QWidget* const controls[] = {
        form->Frame1,      form->Frame5, form->Image1[0], form->Image1[48],    form->Command1,
        form->Option1[2],  form->Label1, form->Label2,    form->Label3,        form->Command8,
        form->WebBrowser1, form->Check1, form->Frame6,    form->linkButtons[5]};
    // The natural geometry and font sizes are read before resizing, so the expectations derive
    // from the layout rather than fixed numbers.
    std::vector<QRect> natural;
    std::vector<double> points;
    for (QWidget* w : controls) {
        natural.push_back(w->geometry());
        points.push_back(w->font().pointSizeF());
    }
    // The natural size is the minimum, and the maximum is unbounded, so the window can only grow
    // from its laid-out size.
    QCOMPARE(form->minimumSize(), QSize(786, 514));
    QCOMPARE(form->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));

    // The size is checked first, because every expected rectangle below assumes the window took
    // exactly the size asked.
    form->resize(window);
    QCOMPARE(form->size(), window);
    for (std::size_t k = 0; k < std::size(controls); ++k) {
        QWidget* w = controls[k];
        const QRect n = natural[k];
        // Each edge scaled and rounded; the controls of the window moved to its middle.
        QRect expected(
            QPoint(qRound(n.left() * scale), qRound(n.top() * scale)),
            QPoint(qRound((n.right() + 1) * scale) - 1, qRound((n.bottom() + 1) * scale) - 1));
        // Only the window's own children are moved by the offset. Controls inside frames stay at
        // their scaled positions relative to their frame. For example, `Image1[0]` at 1.5 runs
        // from (9,15) to round(67 × 1.5) − 1 = 100.
        if (w->parentWidget() == form.get()) expected.translate(offset);
        QCOMPARE(w->geometry(), expected);
        // The panel's own font stays; its page is zoomed instead, once the size settles.
        const double pointSize = w == form->WebBrowser1 ? points[k] : points[k] * scale;
        // Fonts scale by the same factor, with the browser panel as the one exception.
        QCOMPARE(w->font().pointSizeF(), pointSize);
    }
    // The zoom is polled with QTRY because it reaches the page only after the resize settles.
    QTRY_COMPARE(form->WebBrowser1->zoom(), scale);

    // Returning to the natural size must restore every rectangle and font exactly, with no drift
    // left by the rounding.
    form->resize(786, 514);
    for (std::size_t k = 0; k < std::size(controls); ++k) {
        QCOMPARE(controls[k]->geometry(), natural[k]);
        QCOMPARE(controls[k]->font().pointSizeF(), points[k]);
    }
    // The zoom also returns to 1.0 only once the size settles.
    QTRY_COMPARE(form->WebBrowser1->zoom(), 1.0);
}

void Form1Test::largeTilesUseTheSharperPicturesOfTheGifsTheyWereDrawnFrom() {
    // A program folder whose 1.gif the player has replaced with a picture of their own.
    QTemporaryDir own;
    // The folder is copied rather than linked, because the test replaces one of its files.
    const QString shipped = QStringLiteral(QOB_TEST_ASSETS "/images/");
    for (const char* sub : {"images/default", "images/default@2x"}) {
        QVERIFY(QDir().mkpath(own.filePath(sub)));
        // `mid(7)` strips "images/" from the subfolder name, giving the path under the shipped
        // images folder.
        for (const QString& file : QDir(shipped + QLatin1String(sub).mid(7)).entryList(QDir::Files))
            QVERIFY(QFile::copy(shipped + QLatin1String(sub).mid(7) + '/' + file,
                                own.filePath(sub) + '/' + file));
    }
    // 1.gif is replaced by 5.gif's picture. The tile for kind 1 then shows a picture that the
    // sharper @2x/1.png was not drawn from.
    QVERIFY(QFile::remove(own.filePath("images/default/1.gif")));
    QVERIFY(QFile::copy(shipped + "default/5.gif", own.filePath("images/default/1.gif")));
    // The window is rebuilt on the copied folder, so it loads the replaced picture.
    makeForm(own.path());
    // With no eights given, the board is the plain pattern; only the two top-left cells are set to
    // kinds 1 and 2.
    setBoard(form->state(), {});
    form->state().board[1][1] = "1";
    form->state().board[2][1] = "2";
    form->showBoard();

    // The tile widget itself is grabbed, so the check sees what the tile actually draws at its
    // current size.
    auto tileImage = [this](int x, int y) {
        return form->Image1[imageOf(x, y)]->grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    // The expected image is the file scaled smoothly to the tile's size. Tile pictures must match
    // this scaling pixel for pixel.
    auto picture = [](const QString& file, int size) {
        return QImage(file)
            .convertToFormat(QImage::Format_RGB32)
            .scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    };
    // At the natural size, the GIFs themselves.
    QCOMPARE(tileImage(2, 1), picture(shipped + "default/2.gif", 61));
    // At 61 pixels the tile for kind 1 shows the player's picture, which is a copy of 5.gif.
    QCOMPARE(tileImage(1, 1), picture(shipped + "default/5.gif", 61));
    // Twice as large: the sharper picture where the GIF is the one it was drawn from,
    // the player's own picture, scaled, where it is not.
    form->resize(1572, 1028);
    // Doubling the window doubles the 61-pixel tile to 122.
    QCOMPARE(form->Image1[0]->size(), QSize(122, 122));
    QCOMPARE(tileImage(2, 1), picture(shipped + "default@2x/2.png", 122));
    QCOMPARE(tileImage(1, 1), picture(shipped + "default/5.gif", 122));
    // This guards against the sharper picture for kind 1 being used even though the GIF no longer
    // matches it.
    QVERIFY(tileImage(1, 1) != picture(shipped + "default@2x/1.png", 122));
    // Between the two sizes, the sharper picture scaled down.
    form->resize(1179, 771);
    // At 92 pixels the @2x picture is scaled down rather than the GIF scaled up.
    QCOMPARE(tileImage(2, 1), picture(shipped + "default@2x/2.png", 92));
}

void Form1Test::tileClickRemovesAGroup() {
    // The five eights form one group through the diagonal between (3,6) and (4,7).
    setBoard(form->state(), {{3, 5}, {3, 6}, {4, 7}, {5, 7}, {6, 7}});
    form->showBoard();
    clickTile(4, 7);
    QCOMPARE(form->state().roundNo, 1);
    QCOMPARE(form->Label2->text(), QStringLiteral("本轮:[5,27]非常好，你有高超灵感"));
    // A round score of 27 plus a bonus of 10 gives a total of 37. "1(5)" is round 1 with its 5
    // tiles.
    QCOMPARE(form->Label1->text(), QStringLiteral("总分:37 分:27  奖:10  关:0 轮:1(5)  类型:game"));
    QCOMPARE(form->sound().lastSource(), folder->filePath("data/click.wav"));
    // New tiles are framed once, and the board holds single digits again.
    QVERIFY(form->Image1[imageOf(3, 1)]->isBordered());
    QVERIFY(form->Image1[imageOf(5, 1)]->isBordered());
    QVERIFY(!form->Image1[imageOf(1, 1)]->isBordered());
    // The marker that framed the new tile is stored in the cell. The cell is back to one character
    // once the frame has been shown.
    QCOMPARE(form->state().board[3][1].size(), std::size_t{1});
    form->showBoard();
    // A second redraw clears the frame, as in `framesOfNewTilesAreDrawnWhole`.
    QVERIFY(!form->Image1[imageOf(3, 1)]->isBordered());
}

void Form1Test::tileClickOnASmallGroupIsRefused() {
    setBoard(form->state(), {{1, 1}, {2, 2}});
    form->showBoard();
    // The status text is read before the click, so the comparison afterwards proves the refused
    // click changed nothing the player sees.
    const QString status = form->Label1->text();
    clickTile(1, 1);
    QCOMPARE(dialogs.boxes(),
             std::vector<std::string>{"messageBox 一次消掉大于2个泡泡，才能继续。 [] ok critical"});
    QCOMPARE(form->state().roundNo, 0);
    QCOMPARE(form->Label1->text(), status);
    // The refused eight is still on the board.
    QCOMPARE(form->state().board[1][1], std::string("8"));
}

void Form1Test::clickAfterTheGameStoppedStartsANewGame() {
    // The state is edited directly, so no box is asked on the way to a stopped game.
    form->state().gameState = "stop";
    form->state().roundNo = 12;
    // Any tile serves: in a stopped game the click first starts a new game and announces it.
    clickTile(4, 4);
    QVERIFY(!dialogs.boxes().empty());
    QCOMPARE(dialogs.boxes().front(),
             std::string("messageBox 开始一个新游戏！ [QOB霁虹珠台 新游戏] ok none"));
    QCOMPARE(form->state().gameState, std::string("run"));
    // The round is 0 or 1, so the check holds whether or not the same click also plays on the new
    // board.
    QVERIFY(form->state().roundNo <= 1);
}

void Form1Test::statusLineAndBarsFollowTheMode_data() {
    QTest::addColumn<int>("option");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("clock");
    QTest::addColumn<bool>("leftCaption");
    QTest::addColumn<bool>("rightCaption");
    // Only "sport" runs the clock and enables the ring buttons; "lim" enables only the left
    // caption.
    QTest::newRow("game") << 0 << "总分:0 分:0  奖:0  关:0 轮:0(0)  类型:game" << false << false
                          << false;
    QTest::newRow("sport") << 1 << "总分:0 分:0  奖:0  关:1 轮:0(0)  类型:sport" << true << true
                           << true;
    QTest::newRow("lim") << 2 << "总分:0 分:0  奖:0  关:0 轮:0(0)  类型:lim" << false << true
                         << false;
}

void Form1Test::statusLineAndBarsFollowTheMode() {
    QFETCH(int, option);
    QFETCH(QString, status);
    QFETCH(bool, clock);
    QFETCH(bool, leftCaption);
    QFETCH(bool, rightCaption);
    // Clicking a different option starts its mode after the scripted box is answered, because
    // nothing is queued to cancel it.
    QTest::mouseClick(form->Option1[static_cast<std::size_t>(option)], Qt::LeftButton);
    // Clicking the option that is already checked asks nothing and starts nothing, as
    // `cancelledModeChangeKeepsTheModeAndAsksOnce` shows.
    if (option == 0) form->Command1_Click();  // already selected: start anew with the button
    QCOMPARE(form->Label1->text(), status);
    QCOMPARE(form->timer1().isEnabled(), clock);
    QCOMPARE(form->Label3->isEnabled(), leftCaption);
    QCOMPARE(form->Label4->isEnabled(), rightCaption);
    QCOMPARE(form->Command8->isEnabled(), clock);
    QCOMPARE(form->ccrpProgressBar1->value(), 0);
    QCOMPARE(form->ccrpProgressBar2->value(), 0);
    // Each new mode starts the level bar green.
    QCOMPARE(form->ccrpProgressBar2->fillColor(), QColor(0, 255, 0));
}

void Form1Test::sportMoveCompletesALevel() {
    QTest::mouseClick(form->Option1[1], Qt::LeftButton);
    // A 3×3 block of nine eights is removed in one click on its middle.
    setBoard(form->state(),
             {{1, 1}, {2, 1}, {3, 1}, {1, 2}, {2, 2}, {3, 2}, {1, 3}, {2, 3}, {3, 3}});
    // Starting at 95 lets one large group fill the level bar.
    form->state().levelProgress = 95;
    form->showBoard();
    QCOMPARE(form->ccrpProgressBar2->value(), 95);
    // The hook reads the bar while the congratulation box is open, showing it was filled to 100
    // before the box appeared.
    int barDuringBox = -1;
    dialogs.duringBox = [&](const std::string&) { barDuringBox = form->ccrpProgressBar2->value(); };
    dialogs.log.clear();

    clickTile(2, 2);

    // The bar is at 100 during the box and back at 0 after it, once the next level has begun.
    QCOMPARE(barDuringBox, 100);
    QCOMPARE(dialogs.boxes(),
             std::vector<std::string>{
                 "messageBox 祝贺，你神奇地进入下一关，继续努力哦！ [] ok information"});
    // The level rises from 1 to 2, and the bonus of 2420 comes with completing the level.
    QCOMPARE(form->Label1->text(),
             QStringLiteral("总分:343 分:343  奖:2420  关:2 轮:1(9)  类型:sport"));
    QCOMPARE(form->Label2->text(), QStringLiteral("祝贺，你神奇地进入下一关了！"));
    QCOMPARE(form->ccrpProgressBar2->value(), 0);
    QVERIFY(form->timer1().isEnabled());
    // The new level's board is drawn fresh, so none of its tiles are framed.
    for (TileImage* tile : form->Image1)
        QVERIFY(!tile->isBordered());
}

void Form1Test::hundredthTickEndsTheGameAndTheBarTurnsRed() {
    QTest::mouseClick(form->Option1[1], Qt::LeftButton);
    dialogs.log.clear();
    // Timer1_Timer is called directly instead of waiting for real time, so the count of ticks is
    // exact.
    for (int tick = 1; tick <= 79; ++tick)
        form->Timer1_Timer();
    QCOMPARE(form->ccrpProgressBar1->value(), 79);
    QCOMPARE(form->ccrpProgressBar1->fillColor(), QColor(0, 0, 255));
    // At tick 79 the interval is 3600 ms and the bar is still blue.
    QCOMPARE(form->timer1().interval(), 3600);
    // The 80th tick turns the bar red.
    form->Timer1_Timer();
    QCOMPARE(form->ccrpProgressBar1->fillColor(), QColor(255, 0, 0));
    for (int tick = 81; tick <= 99; ++tick)
        form->Timer1_Timer();
    // No box appears through tick 99; only the hundredth tick ends the game.
    QVERIFY(dialogs.boxes().empty());

    QString stateDuringBox;
    // Only the first box is recorded, which is the one that ends the game.
    dialogs.duringBox = [&](const std::string& text) {
        // The record is taken while the box is open, so it shows the game already stopped with the
        // bar full at 100.
        if (stateDuringBox.isEmpty())
            stateDuringBox = QString::fromStdString(text + " " + form->state().gameState) +
                             QStringLiteral(" %1").arg(form->ccrpProgressBar1->value());
    };
    // The hundredth tick leads through the end box, the name prompt and the save dialog, and then
    // into a new game.
    form->Timer1_Timer();

    QCOMPARE(stateDuringBox, QStringLiteral("游戏结束，再接再厉！可以保存成绩。 stop 100"));
    // The suggested file name comes from the mode and the fixed clock, in the `save` folder beside
    // the program.
    QCOMPARE(dialogs.log,
             (std::vector<std::string>{
                 "messageBox 游戏结束，再接再厉！可以保存成绩。 [] ok critical",
                 "inputBox 保存成绩,输入你的称呼",
                 "showSave " + QDir::toNativeSeparators(folder->filePath("save")).toStdString() +
                     "/QOB sport 2026-12-10 93012.rec",
                 "messageBox 开始一个新游戏！ [QOB霁虹珠台 新游戏] ok none"}));
    // The new game clears the clock and leaves it running.
    QCOMPARE(form->state().clockValue, 0.0);
    QCOMPARE(form->state().gameState, std::string("run"));
    QCOMPARE(form->ccrpProgressBar1->value(), 0);
    QVERIFY(form->timer1().isEnabled());
}

void Form1Test::clockStopsTickingAtIntervalZero() {
    QTest::mouseClick(form->Option1[1], Qt::LeftButton);
    QVERIFY(form->timer1().isTicking());
    form->state().levelNo = 85;
    // Level 85 sets an interval of 1 ms, and the timer still ticks.
    form->Timer1_Timer();
    QCOMPARE(form->timer1().interval(), 1);
    QVERIFY(form->timer1().isTicking());
    form->state().levelNo = 86;
    form->Timer1_Timer();
    // From level 86 the interval reaches 0. The timer stays enabled but no longer ticks.
    QCOMPARE(form->timer1().interval(), 0);
    QVERIFY(form->timer1().isEnabled());
    QVERIFY(!form->timer1().isTicking());
    const double clock = form->state().clockValue;
    // Waiting lets any pending timer event run; the clock value must not move.
    QTest::qWait(50);
    QCOMPARE(form->state().clockValue, clock);
}

void Form1Test::the180thLimMoveEndsTheGame() {
    QTest::mouseClick(form->Option1[2], Qt::LeftButton);
    // The three eights in column 1 are the group for the last move.
    setBoard(form->state(), {{1, 1}, {1, 2}, {1, 3}});
    // The round is set to 179, so this click is round 180, the last in "lim" mode.
    form->state().roundNo = 179;
    form->showBoard();
    QString statusDuringBox;
    dialogs.duringBox = [&](const std::string& text) {
        // Only the box whose text begins with the end message is recorded, not the new-game box
        // after it.
        if (text.rfind("已经达到", 0) == 0) statusDuringBox = form->Label1->text();
    };
    dialogs.log.clear();

    clickTile(1, 2);

    // During the end box the status already shows round 180 with its 3 tiles and a total of 1.
    QCOMPARE(statusDuringBox, QStringLiteral("总分:1 分:1  奖:0  关:0 轮:180(3)  类型:lim"));
    QCOMPARE(dialogs.boxes(),
             (std::vector<std::string>{
                 "messageBox 已经达到180轮次，游戏结束！保留成绩后，可发布成绩。 [] ok information",
                 "messageBox 开始一个新游戏！ [QOB霁虹珠台 新游戏] ok none"}));
    // The name prompt is second in the full log, between the two message boxes listed by
    // `boxes()`.
    QCOMPARE(dialogs.log[1], std::string("inputBox 保存成绩,输入你的称呼"));
    QCOMPARE(form->state().roundNo, 0);
    QCOMPARE(form->Label1->text(), QStringLiteral("总分:0 分:0  奖:0  关:0 轮:0(0)  类型:lim"));
    QCOMPARE(form->ccrpProgressBar1->value(), 0);
}

void Form1Test::ringButtonsRestAfterTenUses() {
    QTest::mouseClick(form->Option1[1], Qt::LeftButton);
    // Ten uses alternate between the two buttons, odd uses on `Command8`, so both kinds count
    // towards the same limit.
    for (int use = 1; use <= 10; ++use) {
        QVERIFY(form->Command8->isEnabled());
        // Odd uses press `Command8` and even uses press `Command9`.
        QTest::mouseClick(use % 2 ? form->Command8 : form->Command9, Qt::LeftButton);
    }
    QVERIFY(!form->Command8->isEnabled());
    QVERIFY(!form->Command9->isEnabled());
    // `NewZone` enables the ring buttons again.
    form->game().NewZone();
    QVERIFY(form->Command8->isEnabled());
    QVERIFY(form->Command9->isEnabled());
}

void Form1Test::fourRotationsGiveTheBoardBack() {
    QTest::mouseClick(form->Option1[1], Qt::LeftButton);
    const Grid before = form->state().board;
    // One turn puts `board[1][1]` at `board[7][1]` and `board[4][1]` at `board[7][4]`, carrying
    // the top row into the right column.
    QTest::mouseClick(form->Command8, Qt::LeftButton);
    // The left part of each pair is read from the board after the turn, the right from the copy
    // taken before it.
    QCOMPARE(form->state().board[7][1], before[1][1]);
    QCOMPARE(form->state().board[7][4], before[4][1]);
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(form->Command8, Qt::LeftButton);
    // After four turns the whole 7×7 board, including the spare cells, equals the copy taken
    // before the first.
    QVERIFY(form->state().board == before);
}

void Form1Test::reshuffleKeepsTheInnerTiles() {
    QTest::mouseClick(form->Option1[1], Qt::LeftButton);
    // The inner 5×5 cells, from 2 to 6 in both directions, are joined into one string, so sorting
    // compares them as a multiset.
    auto inner = [this] {
        std::string tiles;
        for (int y = 2; y <= 6; ++y)
            for (int x = 2; x <= 6; ++x)
                tiles += form->state().board[x][y];
        return tiles;
    };
    const Grid before = form->state().board;
    std::string sorted = inner();
    std::sort(sorted.begin(), sorted.end());
    // `Command9` reshuffles; the sorted inner tiles must match, and the outer ring of cells must
    // not move.
    QTest::mouseClick(form->Command9, Qt::LeftButton);
    std::string after = inner();
    std::sort(after.begin(), after.end());
    QCOMPARE(after, sorted);
    // The same index walks the top and bottom rows and the left and right columns, covering every
    // cell of the outer ring.
    for (int i = 1; i <= 7; ++i) {
        QCOMPARE(form->state().board[i][1], before[i][1]);
        QCOMPARE(form->state().board[i][7], before[i][7]);
        QCOMPARE(form->state().board[1][i], before[1][i]);
        QCOMPARE(form->state().board[7][i], before[7][i]);
    }
}

void Form1Test::cancelledModeChangeKeepsTheModeAndAsksOnce() {
    const Grid before = form->state().board;
    // The queued Cancel answers the OK/Cancel box that the mode change asks.
    dialogs.answers.push_back(MsgAnswer::Cancel);
    QTest::mouseClick(form->Option1[1], Qt::LeftButton);
    QCOMPARE(dialogs.boxes(),
             std::vector<std::string>{
                 "messageBox 是否开始一个新游戏！ [QOB霁虹珠台 新游戏] okcancel none"});
    // The cancelled change sets the options back, so "game" stays checked.
    QVERIFY(form->Option1[0]->isChecked());
    QVERIFY(!form->Option1[1]->isChecked());
    QCOMPARE(form->state().gameMode, std::string("game"));
    QVERIFY(form->state().board == before);
    // A click on the button that is already selected changes nothing and asks nothing.
    QTest::mouseClick(form->Option1[0], Qt::LeftButton);
    // The count stays at 1, so clicking the checked option asked no box.
    QCOMPARE(dialogs.boxes().size(), std::size_t{1});
}

void Form1Test::acceptedModeChangeStartsTheNewMode() {
    QTest::mouseClick(form->Option1[2], Qt::LeftButton);
    // No answer is queued; the one box asked lets the change go through.
    QCOMPARE(dialogs.boxes().size(), std::size_t{1});
    QCOMPARE(form->state().gameMode, std::string("lim"));
    QVERIFY(form->Option1[2]->isChecked());
}

void Form1Test::missingPicturesAndSoundsDoNotStopTheGame() {
    QTemporaryDir bare;
    // The program folder is empty: no pictures, sounds or help pages.
    makeForm(bare.path());
    for (TileImage* tile : form->Image1)
        QVERIFY(!tile->pixmap().isNull());
    // A beep stands in for each missing sound. The start sound gives 1 beep and the click gives
    // the second.
    QCOMPARE(form->sound().beeps(), 1);  // the start sound
    setBoard(form->state(), {{1, 1}, {1, 2}, {1, 3}});
    clickTile(1, 1);
    QCOMPARE(form->state().roundNo, 1);
    // The game goes on without the files: the round advances and the second beep comes from the
    // click sound.
    QCOMPARE(form->sound().beeps(), 2);
}

void Form1Test::aMissingAudioDeviceIsToldOnceARun() {
    // The sounds come in once the window is on the screen; one played before waits.
    QTRY_VERIFY(form->sound().isLoaded());
    form->PlaySound(folder->filePath("data/click.wav").toStdString());
    // The list is static because a lambda without captures is needed to convert to the function
    // pointer that qInstallMessageHandler takes.
    static QStringList told;
    told.clear();
    // The handler in use is kept so it can be restored once the two windows have been checked.
    const QtMessageHandler testsOwn = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { told << text; });
    // Two windows in a row show that the device report does not repeat when a new window starts.
    for (int window = 0; window < 2; ++window) {
        makeForm(folder->path());
        QTRY_VERIFY(form->sound().isLoaded());
        for (const char* file : {"data/click.wav", "data/startgame.wav", "data/click.wav"})
            form->PlaySound(folder->filePath(file).toStdString());
        QTest::qWait(50);
    }
    // The test's own handler is restored before the comparison, so QCOMPARE output is not caught
    // by the list.
    qInstallMessageHandler(testsOwn);
    QCOMPARE(told.filter(QStringLiteral("audio"), Qt::CaseInsensitive), QStringList());
}

void Form1Test::realBoxesRefuseAClickAndCancelAModeChange() {
    makeForm(folder->path(), true);

    setBoard(form->state(), {{1, 1}});
    form->showBoard();
    QString seen;
    // The action is set up before the click, because the click runs the box in its own event loop
    // and returns only when the box closes.
    whenModalOpens([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        seen = box->text() + QStringLiteral("|") + box->windowTitle() +
               (box->icon() == QMessageBox::Critical ? QStringLiteral("|critical") : QString());
        // The button is found by its visible label "确定", so a button missing from the box fails
        // here.
        buttonLabelled(box, QStringLiteral("确定"))->click();
    });
    clickTile(1, 1);
    QCOMPARE(seen, QStringLiteral("一次消掉大于2个泡泡，才能继续。|霁虹珠台 QOB|critical"));

    whenModalOpens([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        seen = box->text() + QStringLiteral("|") + box->windowTitle();
        // Escape rejects the box, which cancels the mode change in the same way as the Cancel
        // answer in the scripted test.
        QTest::keyClick(box, Qt::Key_Escape);
    });
    QTest::mouseClick(form->Option1[2], Qt::LeftButton);
    QCOMPARE(seen, QStringLiteral("是否开始一个新游戏！|QOB霁虹珠台 新游戏"));
    QVERIFY(form->Option1[0]->isChecked());
    QCOMPARE(form->state().gameMode, std::string("game"));
}

void Form1Test::realDialogsSaveAScoreRecord() {
    makeForm(folder->path(), true);

    // A file already in the folder, its size and date as the dialog lists them.
    QVERIFY(QDir().mkpath(folder->filePath("save")));
    // The old file is written before the dialog opens, so the dialog's listing includes it with
    // its size of 682 bytes.
    QFile old(folder->filePath("save/old.rec"));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(682, 'x'));
    old.close();
    // The modification time is read back from the file, so the expected date below matches what
    // the dialog shows.
    const QDateTime changed = QFileInfo(old).lastModified();
    QStringList listed;

    bool tilesHidden = false;
    // The name box opens first. The action for the file dialog is set up inside it, so that the
    // second poll starts only after the first box is handled.
    whenModalOpens([&](QWidget* modal) {
        auto* box = qobject_cast<QInputDialog*>(modal);
        QVERIFY(box);
        QCOMPARE(box->labelText(), QStringLiteral("保存成绩,输入你的称呼"));
        // The tiles are hidden while the save boxes are open and shown again afterwards.
        tilesHidden = !form->Image1[0]->isVisible();
        box->setTextValue(QStringLiteral("小明"));
        // The second poll must start before `box->accept()`, because accepting lets the click
        // handler go on and open the file dialog.
        whenModalOpens([&](QWidget* next) {
            auto* files = qobject_cast<QFileDialog*>(next);
            QVERIFY(files);
            QCOMPARE(files->windowTitle(), QStringLiteral("QOB"));
            QCOMPARE(files->nameFilters().front(), QStringLiteral("(*.rec)进度文件 (*.rec)"));
            QCOMPARE(QDir(files->directory()).canonicalPath(),
                     QDir(folder->filePath("save")).canonicalPath());
            auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            QCOMPARE(name->text(), QStringLiteral("小明 QOB game 2026-12-10 93012.rec"));
            // The dialog speaks Chinese, in its sizes and dates too.
            // (Looked at here, checked once the dialog is closed.)
            if (auto* model = files->findChild<QFileSystemModel*>()) {
                // The model fills its columns later, so the date column is awaited. The result is
                // ignored, and a timeout shows up in the comparison with `listed`.
                const QModelIndex oldFile = model->index(folder->filePath("save/old.rec"));
                (void)QTest::qWaitFor(
                    [&] { return model->data(oldFile.siblingAtColumn(3)).isValid(); });
                // Column 1 holds the size and column 3 the date; the header of column 1 shows the
                // size's heading.
                listed << model->headerData(1, Qt::Horizontal).toString()
                       << model->data(oldFile.siblingAtColumn(1)).toString()
                       << model->data(oldFile.siblingAtColumn(3)).toString();
            }
            for (QPushButton* b : files->findChildren<QPushButton*>())
                listed << b->text();
            QTest::keyClick(name, Qt::Key_Return);
        });
        // Accepting the name box lets the save go on to the file dialog, which the nested action
        // answers.
        box->accept();
    });
    // The click returns only after both boxes have closed and the file has been written.
    QTest::mouseClick(form->Command7, Qt::LeftButton);

    QVERIFY(tilesHidden);
    QVERIFY(form->Image1[0]->isVisible());
    // The expected date is formatted with the Chinese short format, as the file dialog lists it.
    QCOMPARE(listed,
             (QStringList{
                 QStringLiteral("体积"), QStringLiteral("682 字节"),
                 QLocale(QLocale::Chinese, QLocale::China).toString(changed, QLocale::ShortFormat),
                 QStringLiteral("保存(&S)"), QStringLiteral("取消")}));
    QFile saved(folder->filePath("save/小明 QOB game 2026-12-10 93012.rec"));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QByteArray text = saved.readAll();
    QVERIFY(text.startsWith("QOB|rec|"));
    // The 201 fields, then the pieces with the name and the game's log.
    QCOMPARE(text.count('|'), 202);
    // The file must not end with a newline.
    QVERIFY(text.contains("|name=\xD0\xA1\xC3\xF7|log="));  // 小明 in code page 936
    QVERIFY(!text.endsWith('\n'));
}

// Installed, the game's folder is the system's: even where it could write there (as
// root), the dialogs start in the player's own folder, made for them, and the record
// lands there.
void Form1Test::anInstalledGameSavesInThePlayersOwnFolder() {
    // The player's folder is inside the temporary folder, so the test never writes into the real
    // home folder.
    const QString own = folder->filePath(QStringLiteral("home/save"));
    makeForm(folder->path(), true, true);

    QString openedIn;
    whenModalOpens([&](QWidget* modal) {
        auto* files = qobject_cast<QFileDialog*>(modal);
        QVERIFY(files);
        openedIn = QDir(files->directory()).canonicalPath();
        // Rejecting the dialog reads nothing; only the folder it opened in matters.
        files->reject();
    });
    form->Command2_Click();  // 读取进度, before anything was saved
    QCOMPARE(openedIn, QDir(own).canonicalPath());

    whenModalOpens([&](QWidget* modal) {
        auto* box = qobject_cast<QInputDialog*>(modal);
        QVERIFY(box);
        box->setTextValue(QStringLiteral("小红"));
        // As in `realDialogsSaveAScoreRecord`, the poll for the file dialog starts inside the name
        // box's action, before that box is accepted.
        whenModalOpens([&](QWidget* next) {
            auto* files = qobject_cast<QFileDialog*>(next);
            QVERIFY(files);
            openedIn = QDir(files->directory()).canonicalPath();
            auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            QTest::keyClick(name, Qt::Key_Return);
        });
        box->accept();
    });
    QTest::mouseClick(form->Command7, Qt::LeftButton);

    QCOMPARE(openedIn, QDir(own).canonicalPath());
    QFile saved(own + QStringLiteral("/小红 QOB game 2026-12-10 93012.rec"));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QVERIFY(saved.readAll().startsWith("QOB|rec|"));
    // The program's own `save` folder is never created, so nothing was written beside the program.
    QVERIFY(!QFileInfo::exists(folder->filePath("save")));
}

void Form1Test::gamesPlayedInTheWindowReplayFromTheirRecords_data() {
    QTest::addColumn<int>("mode");
    QTest::newRow("sport, saved while it runs") << 1;
    QTest::newRow("lim, to its end") << 2;
}

// What the player does in the window, the game's log holds, so that the log replayed
// by the rules gives the record's game: clicks on groups and on tiles alone, the ring
// buttons, the clock's ticks, also while a box is open, until the rules end the game
// or 保留成绩 saves it.
void Form1Test::gamesPlayedInTheWindowReplayFromTheirRecords() {
    QFETCH(int, mode);
    QTest::mouseClick(form->Option1[mode], Qt::LeftButton);
    const QString path = folder->filePath("played.rec");
    // The queued name and path answer the save that ends the game. The loop stops as soon as that
    // file exists.
    dialogs.inputs.push_back("小明");
    dialogs.files.push_back(path.toStdString());
    // While any box is open, a ticking clock is advanced once, so the log also holds ticks that
    // fall during boxes.
    dialogs.duringBox = [this](const std::string&) {
        if (form->timer1().isTicking()) form->Timer1_Timer();
    };
    // The fixed seed makes the sequence of clicks the same on every run, so a failing replay can
    // be reproduced.
    std::mt19937 random(7);
    // The loop runs for at most 400 actions, ending early once the record file exists.
    for (int action = 0; action < 400 && !QFile::exists(path); ++action) {
        // Every fourth action advances a ticking clock, giving the log ticks between moves.
        if (form->timer1().isTicking() && action % 4 == 0) form->Timer1_Timer();
        // Every ninth action uses a ring button while the buttons are enabled, and then goes on to
        // the next action.
        if (form->Command8->isEnabled() && action % 9 == 0) {
            QTest::mouseClick(action % 2 ? form->Command8 : form->Command9, Qt::LeftButton);
            continue;
        }
        // Tiles are sorted by whether their group has at least 3 members, using the same `groupAt`
        // the rules use.
        std::vector<int> groups, alone;
        for (int i = 0; i < kTileCount; ++i)
            (groupAt(form->state().board, i % 7 + 1, i / 7 + 1).size() >= 3 ? groups : alone)
                .push_back(i);
        // Every thirteenth action, or any action when no group is left, clicks a lone tile. Its
        // refused click must also replay.
        const std::vector<int>& pool = action % 13 == 0 || groups.empty() ? alone : groups;
        // With neither kind of tile left there is nothing to click, and the check that the file
        // exists decides the result.
        if (pool.empty()) break;
        const int i = pool[random() % pool.size()];
        clickTile(i % 7 + 1, i / 7 + 1);
        // In "sport" mode the record is saved with 保留成绩 at action 150 while the game runs. The
        // "lim" case plays on until round 180 ends the game.
        if (mode == 1 && action == 150) QTest::mouseClick(form->Command7, Qt::LeftButton);
    }
    QVERIFY(QFile::exists(path));

    const std::string text = readRecordFile(path.toStdString()).text;
    QVERIFY(text.find("|log=") != std::string::npos);
    const RecordExamination e = examineRecord(text);
    QVERIFY(e.parse.values);
    // The record is replayed as in RecordReplayTest's `judge`, from the fields and the log read
    // back from the saved file.
    const RecordReplay replay = replayRecord(*e.parse.values, e.extras.log);
    QVERIFY2(replay.verdict == ReplayVerdict::Verified, replay.reason.c_str());
}

// The application as the program sets it up.
int main(int argc, char* argv[]) {
    // `prepareApplication` runs before QApplication is made and `setUpApplication` after it.
    prepareApplication();
    QApplication app(argc, argv);
    // The fixed 96 DPI makes the natural pixel sizes checked by the layout tests independent of
    // the screen.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    setUpApplication();
    Form1Test test;
    return QTest::qExec(&test, argc, argv);
}
#include "Form1Test.moc"
