#pragma once

#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

#include "Game.h"
#include "GameWindow.h"
#include "LocalScores.h"
#include "RecordFiles.h"
#include "TilePictures.h"

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTimer;

namespace qob {

class BoardFrame;
class ChallengeFetch;
class Dialogs;
class GameTimer;
class PauseCover;
class ProgressBar;
class SoundPlayer;
class TileImage;
class TwipsLayout;
class WebBrowser;

// The game's one window: the board, the buttons, the bars, the status lines and
// the side panel. It holds the game and carries out what the rules ask of it.
class Form1 : public QWidget, public GameWindow {
    Q_OBJECT

  public:
    struct Setup {
        QString programFolder;                      // where the pictures, sounds and help pages lie
        std::string siteUrl;                        // the game's website, without a trailing "/"
        Dialogs* dialogs = nullptr;                 // null: the real Qt dialogs
        std::function<DateTime()> clock = nullptr;  // null: the local time
        // The player's own folder (the local table, and the records of an installed game);
        // empty: playerDataFolder().
        QString dataFolder = {};
        // The files lie in an installed data folder, never written: records are saved
        // in the player's own folder instead of beside the program.
        bool installed = false;
    };

    explicit Form1(Setup setup, QWidget* parent = nullptr);
    ~Form1() override;

    // The window's client area as laid out, and its smallest size.
    static constexpr QSize kNaturalSize{786, 514};

    // Caption, home page, the first game and its drawing, the probe's timer.
    void Form_Load();

    // Event handlers: each routes to the game's procedures.
    void Command1_Click();
    void Option1_Click(int index);
    void Image1_Click(int index);
    void Command2_Click();
    void Command7_Click();
    void Command8_Click();
    void Command9_Click();
    void Command10_Click();
    void Command17_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void Command6_Click();
    void Timer1_Timer();
    void Timer2_Timer();

    // The connectivity probe: tells on Check1 whether the website answers.
    void InetStatusPing();

    // 每日挑战 (Ctrl+D, or a link "qob:challenge" in the side panel): asks the website for
    // the day's challenge and starts it as a new game, asking first as 开始游戏 does.
    // Offline, tells the player why it cannot start.
    void startChallenge();

    // The pause of a "sport" game: the clock held, the board under a cover, the board and
    // the ring buttons refused. Only a running "sport" game pauses.
    bool canPause() const;
    void pause();
    void resume();
    bool isPaused() const { return m_paused; }

    // The player's own table in the side panel (qob:local-scores).
    void showLocalScores();
    LocalScores& localScores() { return m_scores; }

    Game& game() { return m_game; }
    GameState& state() { return m_game.state; }
    GameTimer& timer1() { return *Timer1; }
    QTimer& timer2() { return *Timer2; }
    SoundPlayer& sound() { return *m_sound; }

    // GameWindow
    MsgAnswer messageBox(const std::string& text, MsgButtons buttons, MsgIcon icon,
                         const std::string& title = {}) override;
    std::optional<std::string> inputBox(const std::string& prompt, const std::string& title,
                                        const std::string& defaultText) override;
    bool showOpen(CommonDialog& dialog) override;
    bool showSave(CommonDialog& dialog) override;
    void PlaySound(const std::string& soundfileStr) override;
    void showBoard() override;
    void RecFileSave() override;
    void gameStarted() override;
    void gameEnded() override;
    void setTimer1Enabled(bool on) override;
    bool timer1Enabled() const override;
    void setTimer1Interval(int ms) override;
    void setRingButtonsEnabled(bool on) override;
    ProgressBarControl& progressBar1() override;
    ProgressBarControl& progressBar2() override;
    int selectedOption() const override;
    void setTileImagesVisible(bool visible) override;
    void navigate(const std::string& address) override;
    void focusBrowser() override;
    std::string programFolder() const override;
    // The save folder beside the program where it can be written, else the player's own.
    std::string saveFolder() const override;
    DateTime now() const override;

    // The controls, under the names the game knows them by.
    BoardFrame* Frame1;
    QFrame* Frame5;
    QGroupBox* Frame2;
    QGroupBox* Frame3;
    QGroupBox* Frame4;
    QGroupBox* Frame6;
    std::array<TileImage*, kTileCount> Image1{};
    ProgressBar* ccrpProgressBar1;
    ProgressBar* ccrpProgressBar2;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QPushButton* Command1;
    std::array<QRadioButton*, 3> Option1{};
    QPushButton* Command2;
    QPushButton* Command3;
    QPushButton* Command4;
    QPushButton* Command5;
    QPushButton* Command6;
    QPushButton* Command7;
    QPushButton* Command8;
    QPushButton* Command9;
    QPushButton* Command10;
    std::array<QPushButton*, 6> linkButtons{};  // Command11 to Command16, never enabled
    QPushButton* Command17;
    QCheckBox* Check1;
    // Shows, at the end of the status line, that the game is the day's challenge.
    QLabel* challengeLabel;
    WebBrowser* WebBrowser1;
    GameTimer* Timer1;
    QTimer* Timer2;
    PauseCover* pauseCover;  // over the board while paused

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void createControls();
    void showHelpPage(const char* onlinePath, const char* localPath);
    void navigateTo(const QString& address);
    // What can wait until the window is on the screen, the player none the wiser.
    void whenShown();
    // Lights the group a click on the tile pointed at would take.
    void previewGroup();
    QString localFile(const char* relative) const;
    // The challenge label as the game stands.
    void showChallenge();
    QString saveFolderParent() const;
    QString playerFolder() const;

    // A word in the message line while no move has been made since: the place a game
    // took in the player's own table, or what went wrong with the table's file.
    void announce(const QString& text);
    void tellTableNotice();
    // The tooltips that tell what the captions do not: the clock left, the moves left,
    // the ring uses left.
    void updateHints();
    void onGameLink(const QString& name);

    Setup m_setup;
    std::unique_ptr<Dialogs> m_ownDialogs;
    Dialogs* m_dialogs;
    SoundPlayer* m_sound;
    TilePictures m_pictures;
    Game m_game;
    RecordFiles m_records;
    std::unique_ptr<TwipsLayout> m_layout;
    // The panel's pages follow the window's scale once a resize has settled: laying a
    // page out again at every step of a drag would hold the window back.
    QTimer* m_panelZoom = nullptr;
    ChallengeFetch* m_challengeFetch = nullptr;  // made at the first challenge
    double m_scale = 1;
    // True while showBoard selects a mode button, which is not the player's click.
    bool m_selectingMode = false;
    // True once the player has changed the selected mode button, until its click.
    bool m_modeChanged = false;
    bool m_painted = false;
    bool m_shownDone = false;
    bool m_homePending = false;  // the home page of Form_Load, not opened yet

    LocalScores m_scores;
    // The game last entered in the table this run, and its place there (0: none).
    std::string m_latestMode;
    LocalEntry m_latest;
    int m_latestPlace = 0;
    QString m_announcement;
    bool m_paused = false;
    bool m_ringButtonsOn = false;  // as the rules set them; refused all the same while paused
    QPointer<QWidget> m_focusBeforePause;
};

}  // namespace qob
