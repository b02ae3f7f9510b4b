/*
 * Builds the game's main window and routes the player's actions into the game (m_game) and its
 * records (m_records), then redraws everything from m_game.state through showBoard after each
 * action. Controls are placed in twips through TwipsLayout, which rescales the whole table on
 * resize. The window also serves the rules as their host: it provides message and file boxes
 * through a Dialogs object, the game clock, the progress bars, sounds and page navigation. Its own
 * state covers the pause (m_paused holds the clock, disables the ring buttons and catches every
 * key), the one-time work done once the window is first shown, the daily challenge fetched on
 * demand, and the player's own score table shown as a page in the web panel.
 */
#include "Form1.h"

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QShortcut>
#include <QShowEvent>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>

#include "AppSetup.h"
#include "BoardFrame.h"
#include "BoardGroups.h"
#include "BoardText.h"
#include "ChallengeFetch.h"
#include "GameFolders.h"
#include "GameTimer.h"
#include "InternetStatus.h"
#include "LocalScoresPage.h"
#include "PauseCover.h"
#include "PlayerFolders.h"
#include "ProgressBar.h"
#include "QtDialogs.h"
#include "SoundPlayer.h"
#include "TextForms.h"
#include "TileImage.h"
#include "TwipsLayout.h"
#include "WebBrowser.h"

namespace qob {

namespace {

// Makes a control of the given type with its caption and parent, names it and places it in twips.
// The type needs a constructor taking (QString, QWidget*), which the label, button, check box,
// radio button and group box used here all have.
template <typename Control>
Control* make(TwipsLayout& layout, QWidget* parent, const char* name, const QString& caption,
              int left, int top, int width, int height) {
    auto* control = new Control(caption, parent);
    control->setObjectName(QLatin1String(name));
    layout.place(control, left, top, width, height);
    return control;
}

QGroupBox* makeFrame(TwipsLayout& layout, QWidget* parent, const char* name, const QString& caption,
                     int left, int top, int width, int height) {
    return make<QGroupBox>(layout, parent, name, caption, left, top, width, height);
}

// Auto-fill is what makes the palette's Window colour actually painted behind a plain frame;
// without it the frame would show its parent's background.
void paintGrey(QWidget* w) {
    QPalette palette = w->palette();
    palette.setColor(QPalette::Window, QColor(128, 128, 128));
    w->setPalette(palette);
    w->setAutoFillBackground(true);
}

QFont fontOf(const QString& family, double points, bool bold = false) {
    QFont font(family);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// The help pages: the path after the website's address and the local copy.
struct HelpPage {
    const char* online;
    const char* local;
};
constexpr HelpPage kHomePage{"/qob/ssindex.htm", "\\help\\ssindex.htm"};
constexpr HelpPage kRulesPage{"/qob/ssrule.htm", "\\help\\ssrule.htm"};
constexpr HelpPage kListPage{"/qob/sslist.htm", "\\help\\sslist.htm"};
constexpr HelpPage kDownloadPage{"/qob/ssdownload.htm", "\\help\\ssdownload.htm"};
// The frame of the player's own table: the help pages' look, made with them.
const char* const kLocalScoresFrame = "\\help\\sslocal.htm";
// kLocalScoresLink is the link name that onGameLink answers with the table. kLocalScoresAddress is
// the address the table page is shown under, which gameEnded compares with the panel's current
// address.
const char* const kLocalScoresLink = "local-scores";
const char* const kLocalScoresAddress = "qob:local-scores";

// For example, prefix "On-line  [ " gives "On-line  [ " followed by the time text and " ]".
QString probeCaption(const char* prefix, const DateTime& when) {
    return QString::fromUtf8(prefix) + QString::fromStdString(when.toText()) + QStringLiteral(" ]");
}

}  // namespace

// m_records is given m_game.state, and m_scores is given playerFolder(), which reads m_setup.
// Dialogs supplied in the setup are used as they are.
Form1::Form1(Setup setup, QWidget* parent)
    : QWidget(parent),
      m_setup(std::move(setup)),
      m_dialogs(m_setup.dialogs),
      m_sound(new SoundPlayer(QCoreApplication::applicationDirPath(), this)),
      m_pictures(m_setup.programFolder + QStringLiteral("/images/default")),
      m_game(*this,
             [] {
                 // The number m_game is given: the steady clock's raw tick count, whose unit and
                 // starting point depend on the platform.
                 return static_cast<std::uint64_t>(
                     std::chrono::steady_clock::now().time_since_epoch().count());
             }),
      m_records(m_game.state, *this, m_setup.siteUrl),
      m_layout(std::make_unique<TwipsLayout>(this)),
      m_scores(playerFolder()) {
    m_records.setNameMemory(&m_scores);
    // Without dialogs in the setup, the window owns a QtDialogs. From here on m_dialogs is never
    // null, which messageBox, inputBox, showOpen and showSave rely on.
    if (!m_dialogs) {
        m_ownDialogs = std::make_unique<QtDialogs>();
        m_dialogs = m_ownDialogs.get();
    }
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("霁虹珠台 QOB"));
    QIcon icon(QStringLiteral(":/icons/qob.png"));
    icon.addFile(QStringLiteral(":/icons/qob-48.png"));
    setWindowIcon(icon);
    // The table's natural size is the smallest; a larger window scales it up.
    setMinimumSize(kNaturalSize);
    resize(kNaturalSize);
    m_layout->keepFont(this);
    createControls();
}

Form1::~Form1() = default;

void Form1::createControls() {
    TwipsLayout& layout = *m_layout;
    // The grey backdrop first, so that the board frame lies on top of it.
    Frame5 = new QFrame(this);
    Frame5->setObjectName(QStringLiteral("Frame5"));
    layout.place(Frame5, 330, 330, 6615, 6720);
    Frame5->setFrameShape(QFrame::StyledPanel);
    paintGrey(Frame5);

    Frame1 = new BoardFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    layout.place(Frame1, 405, 450, 6465, 6525);
    paintGrey(Frame1);
    const QPixmap hand(QStringLiteral(":/cursors/hand.png"));
    // The hand cursor is used only if its picture loads, with its hot spot at (10, 1) of the
    // picture.
    if (!hand.isNull()) Frame1->setCursor(QCursor(hand, 10, 1));
    for (int i = 0; i < kTileCount; ++i) {
        auto* tile = new TileImage(i, m_pictures, Frame1);
        tile->setObjectName(QStringLiteral("Image1_%1").arg(i));
        // Tiles form a grid seven wide, 900 twips apart, each 915 wide, so neighbours overlap by
        // 15. Tile i goes to column i % 7 and row i / 7; tile 9, for example, lands at left 90 +
        // 1800 = 1890 and top 150 + 900 = 1050.
        layout.place(tile, 90 + 900 * (i % 7), 150 + 900 * (i / 7), 915, 915);
        // The tile's index is passed on, so a click plays exactly that tile.
        connect(tile, &TileImage::clicked, this, &Form1::Image1_Click);
        Frame1->addTile(tile);
        Image1[static_cast<std::size_t>(i)] = tile;
    }
    // The keys play the tile under the cursor as the mouse plays the tile under it.
    connect(Frame1, &BoardFrame::tileActivated, this, &Form1::Image1_Click);
    // Each change of the pointed tile recomputes the group a click would take.
    connect(Frame1, &BoardFrame::pointedTileChanged, this, &Form1::previewGroup);

    ccrpProgressBar1 = new ProgressBar(this);
    ccrpProgressBar1->setObjectName(QStringLiteral("ccrpProgressBar1"));
    layout.place(ccrpProgressBar1, 75, 480, 240, 5835);
    ccrpProgressBar2 = new ProgressBar(this);
    ccrpProgressBar2->setObjectName(QStringLiteral("ccrpProgressBar2"));
    layout.place(ccrpProgressBar2, 6960, 480, 240, 5835);
    // The bars' captions stand one character a line.
    Label3 = make<QLabel>(layout, this, "Label3", QStringLiteral("进\n度\n数"), 90, 6390, 195, 555);
    Label4 =
        make<QLabel>(layout, this, "Label4", QStringLiteral("通\n关\n数"), 6990, 6390, 195, 555);
    for (QLabel* caption : {Label3, Label4}) {
        caption->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        caption->setFont(fontOf(chineseFamily(), 7.5));
        layout.keepFont(caption);
    }

    Frame3 = makeFrame(layout, this, "Frame3", {}, 60, -30, 7155, 495);
    Label1 = make<QLabel>(layout, Frame3, "Label1", {}, 120, 180, 6915, 225);
    Label1->setFont(fontOf(statusFamily(), 9));
    layout.keepFont(Label1);
    QPalette blue = Label1->palette();
    blue.setColor(QPalette::WindowText, QColor(0, 0, 192));
    Label1->setPalette(blue);
    // Over the end of Label1, whose text never reaches it.
    challengeLabel = make<QLabel>(layout, Frame3, "ChallengeLabel", {}, 4620, 180, 2415, 225);
    challengeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    challengeLabel->setFont(fontOf(chineseFamily(), 9, true));
    layout.keepFont(challengeLabel);
    QPalette amber = challengeLabel->palette();
    amber.setColor(QPalette::WindowText, QColor(176, 80, 0));
    challengeLabel->setPalette(amber);
    challengeLabel->setToolTip(
        QStringLiteral("今天的每日挑战：一局限次模式，所有玩家的棋盘和新泡泡都一样。"
                       "结束后按“发布成绩”发布，在排行榜的“每日挑战”里看名次。"));
    // Hidden until showChallenge finds a challenge in the game state or a fetch still running.
    challengeLabel->hide();

    Command9 =
        make<QPushButton>(layout, this, "Command9", QStringLiteral("内盘重组"), 60, 7080, 915, 570);
    Frame4 = makeFrame(layout, this, "Frame4", {}, 990, 7020, 5280, 585);
    Label2 = make<QLabel>(layout, Frame4, "Label2", {}, 150, 180, 4995, 315);
    Label2->setFont(fontOf(chineseFamily(), 10.5, true));
    layout.keepFont(Label2);
    Command8 = make<QPushButton>(layout, this, "Command8", QStringLiteral("外边转动"), 6300, 7080,
                                 915, 570);

    Frame2 = makeFrame(layout, this, "Frame2", {}, 7260, -30, 4455, 2115);
    Frame6 = makeFrame(layout, Frame2, "Frame6", QStringLiteral("游戏"), 60, 180, 4335, 1065);
    Command1 = make<QPushButton>(layout, Frame6, "Command1", QStringLiteral("开始游戏"), 60, 210,
                                 1005, 450);
    // The index of each entry is also the index in Option1 that showBoard and selectedOption use:
    // 0 normal, 1 level, 2 limited. The left positions put the limited mode (index 2) in the
    // middle.
    const struct {
        const char* name;
        const char* caption;
        int left;
    } modes[] = {{"Option1_0", "常规模式", 1110},
                 {"Option1_1", "过关模式", 3210},
                 {"Option1_2", "限次模式", 2160}};
    for (int i = 0; i < 3; ++i) {
        auto* option =
            make<QRadioButton>(layout, Frame6, modes[i].name, QString::fromUtf8(modes[i].caption),
                               modes[i].left, 360, 1065, 195);
        // A change the player makes, then its click: a selection made by a redraw is
        // no click, and a click on the selected button changes nothing.
        connect(option, &QRadioButton::toggled, this, [this](bool on) {
            if (on && !m_selectingMode) m_modeChanged = true;
        });
        connect(option, &QRadioButton::clicked, this, [this, i] {
            if (!m_modeChanged) return;
            m_modeChanged = false;
            Option1_Click(i);
        });
        Option1[static_cast<std::size_t>(i)] = option;
    }
    Option1[0]->setChecked(true);
    Command10 = make<QPushButton>(layout, Frame6, "Command10", QStringLiteral("保存进度"), 60, 690,
                                  1005, 315);
    Command2 = make<QPushButton>(layout, Frame6, "Command2", QStringLiteral("读取进度"), 1110, 690,
                                 1005, 315);
    Command7 = make<QPushButton>(layout, Frame6, "Command7", QStringLiteral("保留成绩"), 2190, 690,
                                 975, 315);
    Command17 = make<QPushButton>(layout, Frame6, "Command17", QStringLiteral("发布成绩"), 3240,
                                  690, 1005, 315);
    // The progress buttons exist, but nothing in the game enables them.
    Command10->setEnabled(false);
    Command2->setEnabled(false);

    Command6 = make<QPushButton>(layout, Frame2, "Command6", QStringLiteral("珠台之家"), 60, 1290,
                                 1035, 375);
    Command5 = make<QPushButton>(layout, Frame2, "Command5", QStringLiteral("游戏规则"), 1110, 1290,
                                 1095, 375);
    Command4 = make<QPushButton>(layout, Frame2, "Command4", QStringLiteral("排行榜"), 2220, 1290,
                                 1065, 375);
    Command3 = make<QPushButton>(layout, Frame2, "Command3", QStringLiteral("软件升级"), 3300, 1290,
                                 1095, 375);
    const struct {
        const char* name;
        const char* caption;
        int left, width;
    } links[] = {{"Command16", "热门", 60, 675},   {"Command11", "新闻", 750, 705},
                 {"Command12", "音乐", 1470, 735}, {"Command14", "电影", 2220, 705},
                 {"Command15", "下载", 2940, 765}, {"Command13", "购物", 3720, 675}};
    // The links are always disabled; their indices in this array are used again in the tab order
    // below.
    for (std::size_t i = 0; i < std::size(links); ++i) {
        linkButtons[i] =
            make<QPushButton>(layout, Frame2, links[i].name, QString::fromUtf8(links[i].caption),
                              links[i].left, 1680, links[i].width, 345);
        linkButtons[i]->setEnabled(false);
    }

    WebBrowser1 = new WebBrowser(this);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    layout.place(WebBrowser1, 7260, 2010, 4455, 5325);
    // A page keeps its own type sizes in a larger window, as in any browser: the sizes a
    // page sets itself would not follow the panel's font, the others would.
    QFont pageFont = font();
    pageFont.setPointSizeF(pageFont.pointSizeF());  // set, so as not to follow the window's
    WebBrowser1->setFont(pageFont);
    // The local home page is what the panel keeps as its home.
    WebBrowser1->setHomePage(localFile(kHomePage.local));

    Check1 =
        make<QCheckBox>(layout, this, "Check1", QStringLiteral("Internet"), 7290, 7350, 4425, 300);
    // Three-state, half checked and disabled: the box reports the connection probe through its
    // caption only, and no code here changes its check state.
    Check1->setTristate(true);
    Check1->setCheckState(Qt::PartiallyChecked);
    Check1->setEnabled(false);

    // Timer1 drives the game clock at first once a second; the rules switch it and change its
    // interval through setTimer1Enabled and setTimer1Interval.
    Timer1 = new GameTimer(1000, this);
    connect(Timer1, &GameTimer::timeout, this, &Form1::Timer1_Timer);
    Timer2 = new QTimer(this);
    // Timer2_Timer stops this timer on its first timeout, so the connection is probed just once,
    // 20 seconds after Form_Load.
    Timer2->setInterval(20000);
    connect(Timer2, &QTimer::timeout, this, &Form1::Timer2_Timer);
    m_panelZoom = new QTimer(this);
    m_panelZoom->setSingleShot(true);
    // Every resize restarts this single shot, so the panel's zoom changes only once resizing has
    // rested for 150 ms.
    m_panelZoom->setInterval(150);
    connect(m_panelZoom, &QTimer::timeout, this, [this] { WebBrowser1->setZoom(m_scale); });
    connect(WebBrowser1, &WebBrowser::gameLinkActivated, this, &Form1::onGameLink);

    // The pause: P or Esc, or a click on the clock bar or its caption; any key, a click on
    // the cover or on the clock bar again go on.
    pauseCover = new PauseCover(this);
    pauseCover->setObjectName(QStringLiteral("pauseCover"));
    layout.place(pauseCover, 330, 330, 6615, 6720);
    layout.keepFont(pauseCover);
    connect(pauseCover, &PauseCover::clicked, this, &Form1::resume);
    for (const QKeySequence& key : {QKeySequence(Qt::Key_P), QKeySequence(Qt::Key_Escape)}) {
        auto* shortcut = new QShortcut(key, this);
        // Without auto-repeat, holding P or Esc toggles the pause once rather than on every
        // repeat.
        shortcut->setAutoRepeat(false);
        connect(shortcut, &QShortcut::activated, this, [this] { m_paused ? resume() : pause(); });
    }
    ccrpProgressBar1->installEventFilter(this);
    // These two filters let eventFilter see clicks on the clock bar and its caption.
    Label3->installEventFilter(this);

    connect(Command1, &QPushButton::clicked, this, &Form1::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Form1::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &Form1::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &Form1::Command4_Click);
    connect(Command5, &QPushButton::clicked, this, &Form1::Command5_Click);
    connect(Command6, &QPushButton::clicked, this, &Form1::Command6_Click);
    connect(Command7, &QPushButton::clicked, this, &Form1::Command7_Click);
    connect(Command8, &QPushButton::clicked, this, &Form1::Command8_Click);
    connect(Command9, &QPushButton::clicked, this, &Form1::Command9_Click);
    connect(Command10, &QPushButton::clicked, this, &Form1::Command10_Click);
    connect(Command17, &QPushButton::clicked, this, &Form1::Command17_Click);
    auto* challenge = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_D), this);
    // Ctrl+D asks the website for the day's challenge.
    connect(challenge, &QShortcut::activated, this, &Form1::startChallenge);

    // Tab order, as the controls were numbered (frames and labels take no focus), with the
    // board, played with the keys, right after the button that starts a game.
    QWidget* const order[] = {Command1,       Frame1,         WebBrowser1,    Command3,
                              Command4,       Command5,       Command6,       Option1[0],
                              Option1[1],     Command8,       Command9,       Check1,
                              Command10,      Command2,       Command7,       linkButtons[3],
                              linkButtons[5], linkButtons[2], linkButtons[1], linkButtons[4],
                              linkButtons[0], Command17,      Option1[2]};
    // Each control is linked to the next, so focus walks the array in order.
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);
}

void Form1::Form_Load() {
    setWindowTitle(
        QStringLiteral("霁虹珠台 QOB %1.%2").arg(QOB_VERSION_MAJOR).arg(QOB_VERSION_MINOR));
    // Laying the page out takes longer than the rest of the window: it follows as soon
    // as the window is on the screen.
    if (m_painted)
        navigateTo(localFile(kHomePage.local));
    else
        m_homePending = true;
    m_game.NewGame("auto");
    showBoard();
    // Offline until Timer2's probe finds the website, so until then help, ranking and the
    // challenge use the local side.
    m_game.state.onlineFlag = false;
    Timer2->start();
}

// ---- Event routing ----

void Form1::Command1_Click() {
    m_game.NewGame("box");
    showBoard();
}

void Form1::Option1_Click(int) {
    m_game.NewGame("box");
    showBoard();
}

void Form1::Image1_Click(int index) {
    // Clicks on the board do nothing while paused.
    if (m_paused) return;
    m_game.GameClick(index);
    showBoard();
}

void Form1::Command2_Click() {
    m_records.ProgFileRead();
}
void Form1::Command7_Click() {
    m_records.RecFileSave();
}
void Form1::Command8_Click() {
    if (!m_paused) m_game.Command8_Click();
}
void Form1::Command9_Click() {
    if (!m_paused) m_game.Command9_Click();
}
void Form1::Command10_Click() {
    m_records.ProgFileSave();
}
void Form1::Command17_Click() {
    m_records.RecFileUpload();
}
void Form1::Command3_Click() {
    showHelpPage(kDownloadPage.online, kDownloadPage.local);
}
void Form1::Command4_Click() {
    // Offline the ranking is the player's own.
    if (m_game.state.onlineFlag) return showHelpPage(kListPage.online, kListPage.local);
    showLocalScores();
    focusBrowser();
}
void Form1::Command5_Click() {
    showHelpPage(kRulesPage.online, kRulesPage.local);
}
void Form1::Command6_Click() {
    showHelpPage(kHomePage.online, kHomePage.local);
}
void Form1::Timer1_Timer() {
    // A paused clock does not tick, whoever asks.
    if (m_paused) return;
    m_game.Timer1_Timer();
    updateHints();
}

// Stopped after the first timeout, so there is one probe for each run.
void Form1::Timer2_Timer() {
    InetStatusPing();
    Timer2->stop();
}

void Form1::showHelpPage(const char* onlinePath, const char* localPath) {
    // Online, the website's page; offline, the local copy. Both go through navigateTo, which drops
    // a pending home page.
    if (m_game.state.onlineFlag)
        navigateTo(QString::fromStdString(m_setup.siteUrl) + QLatin1String(onlinePath));
    else
        navigateTo(localFile(localPath));
    focusBrowser();
}

// Blocks while it probes the website. The result moves the panel to the online or local home page
// and sets onlineFlag, which decides what the help buttons, the ranking and the challenge do.
void Form1::InetStatusPing() {
    Check1->setText(probeCaption("Internet Checking [ ", now()));
    // Paint the caption before the blocking probe.
    QCoreApplication::processEvents();
    if (InternetStatus::intstatus(QUrl(QString::fromStdString(m_setup.siteUrl))) ==
        InternetStatus::Online) {
        Check1->setText(probeCaption("On-line  [ ", now()));
        navigateTo(QString::fromStdString(m_setup.siteUrl) + QLatin1String(kHomePage.online));
        m_game.state.onlineFlag = true;
    } else {
        Check1->setText(probeCaption("Off-line  [ ", now()));
        navigateTo(localFile(kHomePage.local));
        m_game.state.onlineFlag = false;
    }
}

void Form1::startChallenge() {
    // Without a connection, the challenge is refused with an explanation and nothing is fetched.
    if (!m_game.state.onlineFlag) {
        messageBox(
            "每日挑战由游戏网站发出，要连上网站才能开始。游戏启动 20 秒后会检查网络；"
            "右下角显示 On-line 以后，再开始每日挑战。",
            MsgButtons::Ok, MsgIcon::Information);
        return;
    }
    // Made once and reused. A second request while one is running replaces it, and the first
    // callback is never called.
    if (!m_challengeFetch) m_challengeFetch = new ChallengeFetch(this);
    challengeLabel->setText(QStringLiteral("正在取得今天的挑战…"));
    challengeLabel->show();
    m_challengeFetch->fetch(
        QString::fromStdString(m_setup.siteUrl),
        [this](std::optional<DailyChallenge> challenge, const QString& problem) {
            // Away from the reply's signal: the new game may open its box.
            QTimer::singleShot(0, this, [this, challenge = std::move(challenge), problem] {
                // The fetch is no longer busy here, so the label either shows the challenge
                // already in the state or hides.
                showChallenge();
                if (!challenge) {
                    messageBox(problem.toStdString(), MsgButtons::Ok, MsgIcon::Critical);
                    return;
                }
                // The new game is started with the fetched challenge.
                m_game.NewGame("box", challenge);
                showBoard();
            });
        });
}

// While a fetch runs and no challenge is in the state, the label keeps the "fetching" text set by
// startChallenge.
void Form1::showChallenge() {
    const std::optional<DailyChallenge>& challenge = m_game.state.challenge;
    if (challenge)
        challengeLabel->setText(
            QStringLiteral("每日挑战 %1").arg(QString::fromStdString(challenge->day())));
    challengeLabel->setVisible(challenge.has_value() ||
                               (m_challengeFetch && m_challengeFetch->busy()));
}

void Form1::navigateTo(const QString& address) {
    // Any page asked for replaces the home page still to come.
    m_homePending = false;
    WebBrowser1->Navigate(address);
}

void Form1::paintEvent(QPaintEvent* event) {
    // Only the first paint counts; m_painted also tells Form_Load whether the home page can be
    // loaded at once.
    if (!m_painted) {
        m_painted = true;
        // Once this first picture of the window is on the screen.
        QTimer::singleShot(0, this, &Form1::whenShown);
    }
    QWidget::paintEvent(event);
}

void Form1::showEvent(QShowEvent* event) {
    // Should the window's own paint never come (its controls covering all of it), soon all the
    // same.
    if (!event->spontaneous()) QTimer::singleShot(250, this, &Form1::whenShown);
    QWidget::showEvent(event);
}

void Form1::whenShown() {
    // Both the first paint and the 250 ms fallback call this; the flag lets only the first of them
    // do the work.
    if (m_shownDone) return;
    m_shownDone = true;
    if (m_homePending) navigateTo(localFile(kHomePage.local));
    // The slower loading is done only once the window is visible.
    m_sound->load();
    m_scores.load();
    tellTableNotice();
}

QString Form1::localFile(const char* relative) const {
    return QString::fromStdString(programPath(*this, relative));
}

// ---- Drawing ----

void Form1::showBoard() {
    GameState& s = m_game.state;
    int i = 0;
    // The board is indexed from 1 in x and y, and tiles are numbered row by row: tile (y - 1) *
    // kBoardSize + (x - 1). previewGroup uses the same mapping.
    for (int y = 1; y <= kBoardSize; ++y)
        for (int x = 1; x <= kBoardSize; ++x) {
            const TileLook look = takeTileLook(s.board[x][y]);
            TileImage* tile = Image1[static_cast<std::size_t>(i++)];
            tile->setPicture(look.picture);
            tile->setBordered(look.framed);
        }
    Frame1->tilesRedrawn();
    previewGroup();

    const int modeButton = s.gameMode == kModeGame    ? 0
                           : s.gameMode == kModeSport ? 1
                           : s.gameMode == kModeLim   ? 2
                                                      : -1;
    if (modeButton >= 0) {
        // Set around setChecked so the toggled handlers do not count a redraw as the player's
        // change.
        m_selectingMode = true;
        for (int k = 0; k < 3; ++k)
            Option1[static_cast<std::size_t>(k)]->setChecked(k == modeButton);
        m_selectingMode = false;
    }

    Frame6->setTitle(QString::fromStdString(gameFrameCaption(s)));

    ccrpProgressBar1->setVertical(true);
    ccrpProgressBar2->setVertical(true);
    ccrpProgressBar2->setFillColor(kGreen);
    if (s.gameMode == kModeGame) {
        // Normal mode has no clock: the clock bar is emptied and Timer1 stopped.
        ccrpProgressBar1->setValue(0);
        Timer1->setEnabled(false);
        Label3->setEnabled(false);
        Label4->setEnabled(false);
    } else if (s.gameMode == kModeSport) {
        // Level mode shows the clock and the level progress, rounded; Timer1 is not touched here.
        ccrpProgressBar1->setValue(roundToInt32(s.clockValue));
        ccrpProgressBar2->setValue(roundToInt32(s.levelProgress));
        Label3->setEnabled(true);
        Label4->setEnabled(true);
    } else if (s.gameMode == kModeLim) {
        // Limited mode has no clock timer; only the progress caption is enabled.
        Timer1->setEnabled(false);
        Label3->setEnabled(true);
        Label4->setEnabled(false);
    }

    Label1->setText(QString::fromStdString(statusLine(s)));
    // A move message drops the stored announcement, so an announcement lasts only until the next
    // move message. Label2 shows the move message when there is one, and the announcement
    // otherwise.
    if (!s.moveMessage.empty()) m_announcement.clear();
    Label2->setText(s.moveMessage.empty() ? m_announcement : QString::fromStdString(s.moveMessage));
    updateHints();
    showChallenge();
}

void Form1::updateHints() {
    const GameState& s = m_game.state;
    const bool sport = s.gameMode == kModeSport;
    QString clock;
    QString ring = QStringLiteral("只在过关模式中可用。");
    if (sport) {
        // The cells left are the bar's maximum minus the rounded clock value, never below 0. For
        // example, maximum 100 and clock value 37.6 give 100 - 38 = 62.
        const long left = std::max(0L, ccrpProgressBar1->max() - std::lround(s.clockValue));
        clock = m_paused ? QStringLiteral("已暂停：按任意键，或单击珠台、时钟条，继续游戏。")
                         : QStringLiteral("时钟还剩 %1 格。单击时钟条或按 P、Esc 暂停。").arg(left);
        // Ring uses left in the level, clamped at 0 once the level's kRingUses are spent.
        const int uses = std::max(0, kRingUses - s.ringMoves);
        ring = uses > 0 ? QStringLiteral("本关还可用 %1 次（外边转动和内盘重组合计 %2 次）。")
                              .arg(uses)
                              .arg(kRingUses)
                        : QStringLiteral("本关的 %1 次已经用完，下一关可以再用。").arg(kRingUses);
    } else if (s.gameMode == kModeLim) {
        // Moves left in a limited game, never below 0.
        clock = QStringLiteral("还剩 %1 步（一局共 %2 步）。")
                    .arg(std::max(0, kLimRounds - s.roundNo))
                    .arg(kLimRounds);
    }
    ccrpProgressBar1->setToolTip(clock);
    Label3->setToolTip(clock);
    // The pointing hand appears only in level mode, where a click on the bar pauses.
    for (QWidget* w : {static_cast<QWidget*>(ccrpProgressBar1), static_cast<QWidget*>(Label3)})
        if (sport)
            w->setCursor(Qt::PointingHandCursor);
        else
            w->unsetCursor();
    Command8->setToolTip(QStringLiteral("把最外一圈珠子顺时针转动四分之一圈。") + ring);
    Command9->setToolTip(QStringLiteral("把里面 5×5 的珠子重新打乱。") + ring);
}

void Form1::announce(const QString& text) {
    // Kept so that showBoard can show it again once no move message covers it.
    m_announcement = text;
    if (m_game.state.moveMessage.empty()) Label2->setText(text);
}

void Form1::tellTableNotice() {
    const QString notice = m_scores.takeNotice();
    // An empty notice leaves the current announcement in place.
    if (!notice.isEmpty()) announce(notice);
}

// ---- The pause ----

bool Form1::canPause() const {
    // Only a running level-mode game can pause, only once, and never while a modal box is open.
    return !m_paused && m_game.state.gameMode == kModeSport &&
           m_game.state.gameState == kStateRun && !QApplication::activeModalWidget();
}

void Form1::pause() {
    if (!canPause()) return;
    m_paused = true;
    // The clock is held through setHeld, a separate call from the setEnabled the rules use.
    Timer1->setHeld(true);
    Frame1->stopPointing();
    // The remembered state is passed again, so that the buttons go off while paused and come back
    // as the rules last set them.
    setRingButtonsEnabled(m_ringButtonsOn);
    // Raised over the board before it is shown, so it covers the tiles.
    pauseCover->raise();
    pauseCover->show();
    // Every key of the window goes on, wherever the focus is.
    qApp->installEventFilter(this);
    updateHints();
}

void Form1::resume() {
    // Does nothing when not paused, so gameStarted can call it for every new game.
    if (!m_paused) return;
    m_paused = false;
    // The application-wide filter from pause is removed, so keys reach their controls again.
    qApp->removeEventFilter(this);
    pauseCover->hide();
    setRingButtonsEnabled(m_ringButtonsOn);
    Timer1->setHeld(false);
    updateHints();
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == ccrpProgressBar1 || watched == Label3) &&
        event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // A left click on the clock bar or its caption toggles the pause; pause itself refuses
        // whenever canPause does not allow it.
        if (m_paused)
            resume();
        else
            pause();
        // The click is swallowed only in level mode; in other modes it goes on to the control.
        return m_game.state.gameMode == kModeSport;
    }
    if (m_paused && event->type() == QEvent::KeyPress) {
        const auto* w = qobject_cast<QWidget*>(watched);
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool modifier = key->key() == Qt::Key_Shift || key->key() == Qt::Key_Control ||
                              key->key() == Qt::Key_Alt || key->key() == Qt::Key_Meta ||
                              key->key() == Qt::Key_AltGr;
        // While paused, any key other than a modifier pressed in this window is swallowed, and it
        // resumes the game unless it is an auto-repeat. Keys in other windows, such as an open
        // box, go through.
        if (w && w->window() == this && !modifier) {
            // A key held down since before the pause does not end it.
            if (!key->isAutoRepeat()) resume();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Form1::changeEvent(QEvent* event) {
    // Put away in the middle of a timed game: the clock waits.
    if (event->type() == QEvent::WindowStateChange && isMinimized()) pause();
    QWidget::changeEvent(event);
}

// ---- The player's own table ----

void Form1::onGameLink(const QString& name) {
    // The two names a page can ask for: the local table and the challenge. Any other name is
    // ignored.
    if (name == QLatin1String(kLocalScoresLink)) showLocalScores();
    if (name == QLatin1String("challenge")) startChallenge();
}

void Form1::showLocalScores() {
    // Read again: another game running at the same time may have entered one.
    m_scores.load();
    tellTableNotice();
    const LocalScoresView view{
        now(),         m_game.state.gameMode,     m_latestMode,       m_latest,
        m_latestPlace, m_scores.noticeAtLength(), m_scores.filePath()};
    const QString framePath = localFile(kLocalScoresFrame);
    QFile frame(framePath);
    QString frameText;
    // The frame page is read up to 256 KiB; when it cannot be opened, framedPage is given empty
    // frame text.
    if (frame.open(QIODevice::ReadOnly)) frameText = QString::fromUtf8(frame.read(256 * 1024));
    // Like navigateTo, showing this page drops a pending home page.
    m_homePending = false;
    WebBrowser1->showOwnPage(QLatin1String(kLocalScoresAddress), framePath,
                             framedPage(frameText, localScoresBody(m_scores.table(), view)));
}

void Form1::gameStarted() {
    // A new game is no paused one.
    resume();
}

void Form1::gameEnded() {
    const GameState& s = m_game.state;
    m_latest =
        LocalEntry{m_scores.lastName(), s.totalScore, s.levelNo, s.roundNo, s.tilesCleared, now()};
    m_latestMode = s.gameMode;
    // enter gives the entry's place in the table; 0 or less means the game did not enter it.
    m_latestPlace = m_scores.enter(s.gameMode, m_latest);
    announce(m_latestPlace > 0 ? QStringLiteral("上一局进入%1本机第 %2 名！")
                                     .arg(modeCaption(m_latestMode), QString::number(m_latestPlace))
                               : QString());
    tellTableNotice();
    // A table already on show is refreshed so that the new entry appears.
    if (WebBrowser1->currentAddress() == QLatin1String(kLocalScoresAddress)) showLocalScores();
}

void Form1::previewGroup() {
    // Only what a click would take now: nothing where it would be refused, nor when a
    // click would first start a new game.
    std::vector<int> tiles;
    const int pointed = Frame1->pointedTile();
    if (pointed >= 0 && m_game.state.gameState == kStateRun) {
        const std::vector<Cell> group =
            groupAt(m_game.state.board, pointed % kBoardSize + 1, pointed / kBoardSize + 1);
        // Groups smaller than kSmallestGroup cannot be taken, so they leave the preview empty, and
        // an empty list clears it.
        if (group.size() >= static_cast<std::size_t>(kSmallestGroup))
            for (const Cell& cell : group)
                tiles.push_back((cell.y - 1) * kBoardSize + (cell.x - 1));
    }
    Frame1->setPreview(std::move(tiles));
}

void Form1::resizeEvent(QResizeEvent* event) {
    // One factor for the whole table, so that it keeps its shape, and the table centred.
    const QSize area = event->size();
    // One scale for both sides, the smaller of the two ratios, never below 1. For example, a
    // window 2W by 1.5H over a natural size of W by H gives scale 1.5.
    const double scale = std::max(1.0, std::min(area.width() / double(kNaturalSize.width()),
                                                area.height() / double(kNaturalSize.height())));
    const QSize table(static_cast<int>(std::lround(kNaturalSize.width() * scale)),
                      static_cast<int>(std::lround(kNaturalSize.height() * scale)));
    m_scale = scale;
    // Guarded because the constructor resizes the window before createControls makes this timer.
    if (m_panelZoom) m_panelZoom->start();
    // The table is centred. In the example above it is 1.5W by 1.5H, placed at x (2W - 1.5W) / 2 =
    // 0.25W and y 0.
    m_layout->apply(scale, QPoint(std::max(0, (area.width() - table.width()) / 2),
                                  std::max(0, (area.height() - table.height()) / 2)));
    QWidget::resizeEvent(event);
}

// ---- What the rules ask of the window ----

// While a box is open the board previews nothing.
MsgAnswer Form1::messageBox(const std::string& text, MsgButtons buttons, MsgIcon icon,
                            const std::string& title) {
    Frame1->stopPointing();
    return m_dialogs->messageBox(this, text, buttons, icon, title);
}

std::optional<std::string> Form1::inputBox(const std::string& prompt, const std::string& title,
                                           const std::string& defaultText) {
    Frame1->stopPointing();
    return m_dialogs->inputBox(this, prompt, title, defaultText);
}

// The dialog's own initial folder, ".\save", is the save folder, wherever that lies.
bool Form1::showOpen(CommonDialog& dialog) {
    Frame1->stopPointing();
    return m_dialogs->showOpen(this, dialog, saveFolderParent());
}

bool Form1::showSave(CommonDialog& dialog) {
    Frame1->stopPointing();
    return m_dialogs->showSave(this, dialog, saveFolderParent());
}

// The folder above the save folder, for example ".../qob" for ".../qob/save", so that the dialog's
// relative ".\save" lands on the save folder.
QString Form1::saveFolderParent() const {
    return QFileInfo(QString::fromStdString(saveFolder())).path();
}

void Form1::PlaySound(const std::string& soundfileStr) {
    m_sound->play(QString::fromStdString(soundfileStr));
}

void Form1::RecFileSave() {
    // Copied before the save, so the message below uses the challenge as it stood before the
    // records ran.
    const std::optional<DailyChallenge> challenge = m_game.state.challenge;
    m_records.RecFileSave();
    // The end of the day's challenge: where its record goes.
    if (challenge)
        messageBox(
            "每日挑战（" + challenge->day() +
                "）结束了。按“发布成绩”把保存的成绩记录发布到游戏网站（当天和第二天都可以），"
                "在排行榜的“每日挑战”里看当天的名次。",
            MsgButtons::Ok, MsgIcon::Information);
}

void Form1::setTimer1Enabled(bool on) {
    Timer1->setEnabled(on);
}
bool Form1::timer1Enabled() const {
    return Timer1->isEnabled();
}
void Form1::setTimer1Interval(int ms) {
    Timer1->setInterval(ms);
}

void Form1::setRingButtonsEnabled(bool on) {
    // Remembered so that resume can restore what the rules last asked; while paused both buttons
    // stay off.
    m_ringButtonsOn = on;
    Command8->setEnabled(on && !m_paused);
    Command9->setEnabled(on && !m_paused);
}

ProgressBarControl& Form1::progressBar1() {
    return *ccrpProgressBar1;
}
ProgressBarControl& Form1::progressBar2() {
    return *ccrpProgressBar2;
}

int Form1::selectedOption() const {
    for (int k = 0; k < 3; ++k)
        if (Option1[static_cast<std::size_t>(k)]->isChecked()) return k;
    // -1 when no mode button is checked.
    return -1;
}

void Form1::setTileImagesVisible(bool visible) {
    for (TileImage* tile : Image1)
        tile->setVisible(visible);
}

void Form1::navigate(const std::string& address) {
    navigateTo(QString::fromStdString(address));
}

void Form1::focusBrowser() {
    WebBrowser1->setFocus(Qt::OtherFocusReason);
}

std::string Form1::programFolder() const {
    return m_setup.programFolder.toStdString();
}

QString Form1::playerFolder() const {
    // A data folder given in the setup takes the place of the player's usual data folder.
    return m_setup.dataFolder.isEmpty() ? playerDataFolder() : m_setup.dataFolder;
}

std::string Form1::saveFolder() const {
    const QString beside =
        m_setup.installed ? QString() : m_setup.programFolder + QStringLiteral("/save");
    return QDir::toNativeSeparators(
               chooseSaveFolder(beside, playerFolder() + QStringLiteral("/save")))
        .toStdString();
}

DateTime Form1::now() const {
    // A clock given in the setup replaces the system time; otherwise the local date and time, to
    // the second.
    if (m_setup.clock) return m_setup.clock();
    const QDateTime t = QDateTime::currentDateTime();
    return DateTime{t.date().year(), t.date().month(),  t.date().day(),
                    t.time().hour(), t.time().minute(), t.time().second()};
}

}  // namespace qob
