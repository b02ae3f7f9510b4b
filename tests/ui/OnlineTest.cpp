// The connectivity probe, the help buttons and publishing a score record, against a
// website played by an HTTP server on 127.0.0.1, and end to end against qob-site itself.
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QNetworkProxyFactory>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

#include "BoardGroups.h"
#include "CodePage936.h"
#include "Form1.h"
#include "RecordExtras.h"
#include "RecordFileIo.h"
#include "RecordFiles.h"
#include "ScoreStorage.h"
#include "ScriptedDialogs.h"
#include "SitePing.h"
#include "SiteProcess.h"
#include "TestHttpServer.h"
#include "TileImage.h"
#include "WebBrowser.h"

using namespace qob;
using qob::test::TestHttpServer;

namespace {

// The website played by a TestHttpServer on a thread of its own, so that it answers the
// probe, which blocks the window's thread, as the game's website does.
class SiteThread {
  public:
    // The context object is moved before the thread starts, so each run() call executes on
    // m_thread. The server is created inside run() so that it lives on that thread. The ping
    // route, with the body and header the probe looks for, goes in before any test can send a
    // probe. m_started keeps the result of start() for the test to check.
    SiteThread() {
        m_context.moveToThread(&m_thread);
        m_thread.start();
        run([this] {
            m_server = new TestHttpServer;
            m_started = m_server->start();
            TestHttpServer::Response ping;
            ping.contentType = "text/plain; charset=utf-8";
            ping.body = kSitePingBody;
            ping.headers = {{kSitePingHeader, kSitePingHeaderValue}};
            m_server->setRoute(kSitePingPath, ping);
        });
    }
    // The server is deleted on its own thread, while that thread is still running. The wait()
    // makes sure the thread has finished before m_context and m_thread are destroyed.
    ~SiteThread() {
        run([this] { delete m_server; });
        m_thread.quit();
        m_thread.wait();
    }

    // Returns the result stored by the constructor; it does not start the server again.
    bool start() const { return m_started; }
    // The lambda captures url by reference. That works only because run() blocks until the lambda
    // has finished on the server thread.
    QString baseUrl() {
        QString url;
        run([&] { url = m_server->baseUrl(); });
        return url;
    }
    void setPage(const QByteArray& path, const QByteArray& html) {
        run([&] { m_server->setPage(path, html); });
    }
    // The request targets, the probe's left out.
    QList<QByteArray> requestTargets() {
        // removeAll drops every probe request, however many probes ran. A test can then compare
        // the list with just the pages the panel loaded.
        QList<QByteArray> targets;
        run([&] { targets = m_server->requestTargets(); });
        targets.removeAll(QByteArray(kSitePingPath));
        return targets;
    }
    void clearRequests() {
        run([this] { m_server->clearRequests(); });
    }

  private:
    // BlockingQueuedConnection makes the calling thread wait until work has run on m_context's
    // thread. It must therefore be called from the test thread, never from m_thread itself, which
    // would wait on itself.
    void run(const std::function<void()>& work) {
        QMetaObject::invokeMethod(&m_context, work, Qt::BlockingQueuedConnection);
    }

    QThread m_thread;
    QObject m_context;
    // Owned by this object; it is created and deleted only inside run(), on m_thread.
    TestHttpServer* m_server = nullptr;
    bool m_started = false;
};

}  // namespace

// init() builds a new folder, site and dialog script for every test, and each test builds its own
// form with makeForm(). cleanup() then tears these down in an order that keeps each one's
// dependencies alive.
class OnlineTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void init();
    void cleanup();

    void probeFindsTheWebsiteAndTheHelpButtonsGoThere_data();
    void probeFindsTheWebsiteAndTheHelpButtonsGoThere();
    void probeOfflineKeepsTheLocalPages();
    void missingLocalPageShowsThePanelsOwnPage();
    void uploadSendsTheRecordFileByteForByte();
    void uploadWhileOfflineTellsThePlayerAndSendsNothing();
    void publishingThroughTheWindowReachesTheRanking();
    void theLargestScoreRecordGoesThroughThePanel();
    void theDailyChallengeNeedsTheWebsite();
    void aDailyChallengePlayedInTheWindowIsProvedBySite();

  private:
    void makeForm(const QString& siteUrl, bool withHelp = true);
    // Runs the probe; returns the captions Check1 showed, in order.
    QStringList runProbe();
    // The spy is created at the call, so it sees only a pageLoaded emitted after that point. A
    // page that loads during the triggering click is missed, which is why
    // missingLocalPageShowsThePanelsOwnPage sets up its spy first.
    bool waitForPage() { return QSignalSpy(form->WebBrowser1, &WebBrowser::pageLoaded).wait(5000); }
    QString savedRecord(const QString& name);

    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<SiteThread> site;
    test::ScriptedDialogs dialogs;
    std::unique_ptr<Form1> form;
};

// Runs once, before any test, so every request the form sends goes straight to 127.0.0.1.
void OnlineTest::initTestCase() {
    // An http_proxy setting of the machine must not take the requests to 127.0.0.1.
    QNetworkProxyFactory::setUseSystemConfiguration(false);
}

// Each fake site page holds 网站 and its own name. A test can then tell the site's copy apart from
// the local help copy. /qob/list/ answers uploads with 成绩已收到. The dialogs are reset so that queued
// inputs, files and log entries from the previous test do not leak into this one.
void OnlineTest::init() {
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
    site = std::make_unique<SiteThread>();
    QVERIFY(site->start());
    for (const char* page : {"ssindex", "ssrule", "sslist", "ssdownload"})
        site->setPage(QByteArray("/qob/") + page + ".htm",
                      QByteArray("<html><body><h1>网站 ") + page + "</h1></body></html>");
    site->setPage("/qob/list/", "<html><body><h1>成绩已收到</h1></body></html>");
    dialogs = test::ScriptedDialogs();
}

// With withHelp false, no help folder is linked, so the local help pages are missing. The fixed
// clock returns 2026-12-10 9:30:12, which is the time every probe caption shows.
void OnlineTest::makeForm(const QString& siteUrl, bool withHelp) {
    if (withHelp) {
        for (const char* sub : {"images", "data", "help"})
            QFile::link(QStringLiteral(QOB_TEST_ASSETS "/") + sub, folder->filePath(sub));
    }
    form = std::make_unique<Form1>(Form1::Setup{folder->path(), siteUrl.toStdString(), &dialogs,
                                                [] { return DateTime{2026, 12, 10, 9, 30, 12}; },
                                                folder->filePath("home")});
    form->Form_Load();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
}

// The form goes first, while the site thread and the folder it was given still exist. The site's
// thread is stopped before the temporary folder is removed.
void OnlineTest::cleanup() {
    form.reset();
    site.reset();
    folder.reset();
}

// Yields two captions in order: the one shown while checking, caught by the zero-delay timer, and
// the final one read after Timer2_Timer returns. For example: "Internet Checking [ 2026-12-10
// 9:30:12 ]", then "On-line  [ 2026-12-10 9:30:12 ]".
QStringList OnlineTest::runProbe() {
    QStringList captions;
    // Runs inside the one pass of pending events the probe allows before it blocks.
    QTimer::singleShot(0, form.get(), [&] { captions << form->Check1->text(); });
    form->Timer2_Timer();
    captions << form->Check1->text();
    return captions;
}

// The path is queued as the answer to the file dialog that Command7_Click opens, so the record is
// written to that file in the temporary folder.
QString OnlineTest::savedRecord(const QString& name) {
    const QString path = folder->filePath(name);
    dialogs.files.push_back(path.toStdString());
    form->Command7_Click();
    return path;
}

// Each row names a help button, the page it opens, and its address before the probe. An empty
// offline value stands for help/<page> in the temporary folder.
void OnlineTest::probeFindsTheWebsiteAndTheHelpButtonsGoThere_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("offline");  // the page before the probe, when not the local copy
    QTest::newRow("home") << "Command6"
                          << "ssindex.htm" << QString();
    QTest::newRow("rules") << "Command5"
                           << "ssrule.htm" << QString();
    // Offline the ranking is the player's own table.
    QTest::newRow("ranking") << "Command4"
                             << "sslist.htm"
                             << "qob:local-scores";
    QTest::newRow("new versions") << "Command3"
                                  << "ssdownload.htm" << QString();
}

// Checks the same button twice: once before the probe, where it opens the local copy, and once
// after a successful probe, where it opens the site's page.
void OnlineTest::probeFindsTheWebsiteAndTheHelpButtonsGoThere() {
    QFETCH(QString, button);
    QFETCH(QString, page);
    QFETCH(QString, offline);
    makeForm(site->baseUrl());
    auto* help = form->findChild<QPushButton*>(button);
    QVERIFY(help);

    // Before the probe the buttons open the local copies.
    QTest::mouseClick(help, Qt::LeftButton);
    QCOMPARE(form->WebBrowser1->currentAddress(),
             offline.isEmpty() ? folder->filePath("help/" + page) : offline);
    QVERIFY(form->WebBrowser1->hasFocus());

    const QStringList captions = runProbe();
    QCOMPARE(captions, (QStringList{"Internet Checking [ 2026-12-10 9:30:12 ]",
                                    "On-line  [ 2026-12-10 9:30:12 ]"}));
    // A successful probe sets the online flag, stops timer2 so it does not probe again, and leaves
    // Check1 partially checked.
    QVERIFY(form->state().onlineFlag);
    QVERIFY(!form->timer2().isActive());
    QCOMPARE(form->Check1->checkState(), Qt::PartiallyChecked);
    // Online, the panel moves to the website's home page by itself.
    QCOMPARE(form->WebBrowser1->currentAddress(), site->baseUrl() + "/qob/ssindex.htm");
    QVERIFY(waitForPage());

    QTest::mouseClick(help, Qt::LeftButton);
    QCOMPARE(form->WebBrowser1->currentAddress(), site->baseUrl() + "/qob/" + page);
    QVERIFY(waitForPage());
    // The probe's requests are filtered out, so the last target is the page this button asked for.
    QCOMPARE(site->requestTargets().last(), "/qob/" + page.toUtf8());
    QVERIFY(form->WebBrowser1->toPlainText().contains(QStringLiteral("网站")));
    QVERIFY(form->WebBrowser1->hasFocus());
}

void OnlineTest::probeOfflineKeepsTheLocalPages() {
    // Nothing accepts connections on refusingPort(), so the probe fails and the form stays
    // off-line.
    makeForm(QStringLiteral("http://127.0.0.1:%1").arg(TestHttpServer::refusingPort()));
    const QStringList captions = runProbe();
    QCOMPARE(captions, (QStringList{"Internet Checking [ 2026-12-10 9:30:12 ]",
                                    "Off-line  [ 2026-12-10 9:30:12 ]"}));
    QVERIFY(!form->state().onlineFlag);
    QCOMPARE(form->WebBrowser1->currentAddress(), folder->filePath("help/ssindex.htm"));
    // 排行榜 offline: the player's own table, in the frame of the help pages, whose links
    // lead on to the local copies.
    QTest::mouseClick(form->Command4, Qt::LeftButton);
    QCOMPARE(form->WebBrowser1->currentAddress(), QStringLiteral("qob:local-scores"));
    QVERIFY(form->WebBrowser1->toPlainText().contains(QStringLiteral("本机成绩")));
    QVERIFY(form->WebBrowser1->toPlainText().contains(QStringLiteral("珠台之家")));
    // Emitting the signal stands in for clicking a link in the panel. The relative address
    // sslist.htm resolves against the local help folder.
    emit form->WebBrowser1->anchorClicked(QUrl(QStringLiteral("sslist.htm")));
    QCOMPARE(form->WebBrowser1->currentAddress(), folder->filePath("help/sslist.htm"));
    QVERIFY(form->WebBrowser1->toPlainText().contains(QStringLiteral("排行榜")));
}

void OnlineTest::missingLocalPageShowsThePanelsOwnPage() {
    // Without the help folder, the local help/ssrule.htm cannot be opened.
    makeForm(site->baseUrl(), false);
    QSignalSpy loaded(form->WebBrowser1, &WebBrowser::pageLoaded);
    QTest::mouseClick(form->Command5, Qt::LeftButton);
    // The failed load may already have been signalled during the click; if not, the test waits for
    // it. The second argument of pageLoaded is false when the page could not be opened.
    QVERIFY(loaded.count() == 1 || loaded.wait(5000));
    QCOMPARE(loaded.last().at(1).toBool(), false);
    QVERIFY(form->WebBrowser1->toPlainText().contains(QStringLiteral("无法打开此页")));
    QVERIFY(form->WebBrowser1->toPlainText().contains(QStringLiteral("ssrule.htm")));
}

// The file name holds a blank and Chinese characters. The record's bytes hold a blank and 201 '|'
// separators, which the upload must carry through percent-encoding unchanged.
void OnlineTest::uploadSendsTheRecordFileByteForByte() {
    makeForm(site->baseUrl());
    const QString path = savedRecord(QStringLiteral("小明 QOB game.rec"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray recordBytes = file.readAll();
    QVERIFY(recordBytes.contains(' '));
    QCOMPARE(recordBytes.count('|'), 201);  // the fields and the game's log
    QVERIFY(recordBytes.contains("|log="));

    // The probe's home-page load is awaited and the request log cleared, so the upload is the only
    // request counted.
    runProbe();
    QVERIFY(waitForPage());
    site->clearRequests();
    dialogs.files.push_back(path.toStdString());
    QTest::mouseClick(form->Command17, Qt::LeftButton);
    QVERIFY(waitForPage());

    QCOMPARE(site->requestTargets().size(), 1);
    const QByteArray target = site->requestTargets().front();
    const QByteArray prefix = "/qob/list/?act=viewform&reccode=";
    QVERIFY(target.startsWith(prefix));
    // Decoding everything after the prefix must give back the file's bytes exactly.
    QCOMPARE(QByteArray::fromPercentEncoding(target.mid(prefix.size())), recordBytes);
    QVERIFY(form->WebBrowser1->toPlainText().contains(QStringLiteral("成绩已收到")));
    // After the upload, the form's recordText holds the file's bytes read as Latin-1.
    QCOMPARE(QString::fromStdString(form->state().recordText), QString::fromLatin1(recordBytes));
}

// No probe runs here, so the form is still off-line when the upload is attempted.
void OnlineTest::uploadWhileOfflineTellsThePlayerAndSendsNothing() {
    makeForm(site->baseUrl());
    const QString path = savedRecord(QStringLiteral("record.rec"));
    const QString shown = form->WebBrowser1->currentAddress();
    dialogs.log.clear();
    dialogs.files.push_back(path.toStdString());

    QTest::mouseClick(form->Command17, Qt::LeftButton);

    QCOMPARE(dialogs.boxes(),
             std::vector<std::string>{"messageBox 没有在线，连接互联网后，上传成绩！ [] ok none"});
    QCOMPARE(form->WebBrowser1->currentAddress(), shown);
    QVERIFY(site->requestTargets().isEmpty());
    // The first tile is still shown after the refusal.
    QVERIFY(form->Image1[0]->isVisible());
}

void OnlineTest::publishingThroughTheWindowReachesTheRanking() {
    // qob-site itself, on SQLite or on the tests' PostgreSQL (TestDatabase), its clock
    // on the day the window's clock shows.
    test::TestDatabase database;
    test::SiteProcess real(database.address(), {"--clock", "2026-12-10 12:00:00"});
    QVERIFY2(real.isRunning(), real.log().c_str());
    // Unlike the other tests, this one talks to the real site process on the test database, not
    // the fake server.
    makeForm(QString::fromStdString(real.baseUrl()));

    // A few moves of open play, then the record saved with a name that is no markup.
    for (int k = 0; k < 500 && form->state().roundNo < 3; ++k)
        QTest::mouseClick(form->Image1[k % kTileCount], Qt::LeftButton);
    QVERIFY(form->state().roundNo >= 3);
    // The name holds markup characters. The answer's plain text must show them literally, which is
    // only the case if the site escaped them.
    dialogs.inputs.push_back("小明 <b>&");
    const QString path = savedRecord(QStringLiteral("小明.rec"));

    const QStringList captions = runProbe();
    QCOMPARE(captions.last(), QStringLiteral("On-line  [ 2026-12-10 9:30:12 ]"));
    QVERIFY(waitForPage());
    QVERIFY(form->WebBrowser1->toPlainText().contains(QStringLiteral("这是霁虹珠台网站上的页面")));

    dialogs.files.push_back(path.toStdString());
    QTest::mouseClick(form->Command17, Qt::LeftButton);
    QVERIFY(waitForPage());
    const QString answer = form->WebBrowser1->toPlainText();
    QVERIFY2(answer.contains(QStringLiteral("成绩已发布")), qPrintable(answer));
    QVERIFY(answer.contains(QStringLiteral("小明 <b>& 的成绩已登上排行榜：常规模式")));
    QVERIFY(answer.contains(QStringLiteral("第 1 名")));
    // The game's log, replayed by the site on the outcomes the game reported, gave the
    // record: the rules were kept.
    QVERIFY(answer.contains(QStringLiteral("这份成绩标为规则核对")));
    // The record is read straight from the database behind the site, and exactly one best entry is
    // found.
    QCOMPARE(site::openScoreStorage(database.address())->best(kModeGame, {}, true, 50).size(),
             std::size_t{1});

    QTest::mouseClick(form->Command4, Qt::LeftButton);
    QVERIFY(waitForPage());
    const QString ranking = form->WebBrowser1->toPlainText();
    // The regular-mode table is located as the first 常规模式 after 全部. The player's name must then
    // appear after that point.
    const qsizetype table = ranking.indexOf(QStringLiteral("常规模式"), ranking.indexOf("全部"));
    QVERIFY2(table >= 0, qPrintable(ranking));
    QVERIFY2(ranking.indexOf(QStringLiteral("小明 <b>&"), table) > table, qPrintable(ranking));
    QCOMPARE(site::openScoreStorage(database.address())->storedCount(), 1);
    // The site's ranking leads to the player's own table as well.
    QVERIFY(form->WebBrowser1->toHtml().contains(QStringLiteral("href=\"qob:local-scores\"")));
    emit form->WebBrowser1->anchorClicked(QUrl(QStringLiteral("qob:local-scores")));
    QCOMPARE(form->WebBrowser1->currentAddress(), QStringLiteral("qob:local-scores"));
    QVERIFY(form->WebBrowser1->toPlainText().contains(QStringLiteral("本机成绩")));

    // The panel's links lead on within the site.
    dialogs.files.push_back(path.toStdString());
    // Uploading the same file again gets 已经发布过, and the stored count stays at 1, so a duplicate is
    // not stored.
    QTest::mouseClick(form->Command17, Qt::LeftButton);
    QVERIFY(waitForPage());
    QVERIFY(form->WebBrowser1->toPlainText().contains(QStringLiteral("已经发布过")));
    QCOMPARE(site::openScoreStorage(database.address())->storedCount(), 1);
}

void OnlineTest::theLargestScoreRecordGoesThroughThePanel() {
    // A record as large as a score record may be, every byte of it written as %XX in the
    // address: about three times its size in the request line.
    test::TestDatabase database;
    test::SiteProcess real(database.address(), {"--clock", "2026-12-10 12:00:00"});
    QVERIFY2(real.isRunning(), real.log().c_str());
    makeForm(QString::fromStdString(real.baseUrl()));
    const QString path = savedRecord(QStringLiteral("large.rec"));
    // The record is padded out toward kScoreRecordLimit bytes, as measured in code page 936.
    std::string record = form->state().recordText + "|pad=";
    // 中 is two bytes in code page 936.
    for (std::size_t n = (kScoreRecordLimit - toCodePage936(record).size()) / 2; n > 0; --n)
        record += "中";
    QVERIFY(toCodePage936(record).size() > kScoreRecordLimit - 2);
    QVERIFY(writeRecordFile(path.toStdString(), record));
    // Each byte becomes three characters, %XX, so the address is roughly three times the record's
    // size.
    QVERIFY(uploadAddress(real.baseUrl(), record).size() > 2.9 * kScoreRecordLimit);

    runProbe();
    QVERIFY(waitForPage());
    dialogs.files.push_back(path.toStdString());
    QTest::mouseClick(form->Command17, Qt::LeftButton);
    QVERIFY(waitForPage());
    QVERIFY2(form->WebBrowser1->toPlainText().contains(QStringLiteral("成绩已发布")),
             qPrintable(form->WebBrowser1->toPlainText()));
}

// Ctrl+D is pressed without a probe, so the form is still off-line.
void OnlineTest::theDailyChallengeNeedsTheWebsite() {
    makeForm(site->baseUrl());
    const std::string board = form->state().gameID;
    dialogs.log.clear();
    QTest::keyClick(form.get(), Qt::Key_D, Qt::ControlModifier);
    // Exactly one message box appears. No challenge starts, the board and its ID stay the same, no
    // request reaches the site, and the challenge label stays hidden.
    QCOMPARE(dialogs.boxes().size(), std::size_t{1});
    QVERIFY(dialogs.boxes().front().find("要连上网站才能开始") != std::string::npos);
    QVERIFY(!form->state().challenge);
    QCOMPARE(form->state().gameID, board);
    QVERIFY(site->requestTargets().isEmpty());
    QVERIFY(!form->challengeLabel->isVisible());
}

void OnlineTest::aDailyChallengePlayedInTheWindowIsProvedBySite() {
    test::TestDatabase database;
    test::SiteProcess real(database.address(), {"--clock", "2026-12-10 12:00:00"});
    QVERIFY2(real.isRunning(), real.log().c_str());
    makeForm(QString::fromStdString(real.baseUrl()));
    runProbe();
    QVERIFY(waitForPage());

    // From the keyboard; the question of 开始游戏 answered OK.
    dialogs.log.clear();
    QTest::keyClick(form.get(), Qt::Key_D, Qt::ControlModifier);
    // The test polls until the challenge is set, so it also passes if the challenge starts after
    // an event-loop round.
    QTRY_VERIFY(form->state().challenge.has_value());
    QCOMPARE(dialogs.boxes(),
             std::vector<std::string>{
                 "messageBox 是否开始一个新游戏！ [QOB霁虹珠台 新游戏] okcancel none"});
    QCOMPARE(form->state().gameMode, std::string(kModeLim));
    QVERIFY(form->Option1[2]->isChecked());
    QVERIFY(form->challengeLabel->isVisible());
    QCOMPARE(form->challengeLabel->text(), QStringLiteral("每日挑战 2026-12-10"));

    // Played to its end for the largest groups; its record saved as every game's end offers.
    const QString path = folder->filePath(QStringLiteral("挑战.rec"));
    dialogs.inputs.push_back("挑战者");
    dialogs.files.push_back(path.toStdString());
    dialogs.log.clear();
    // Each round clicks one tile, and the loop stops early once the challenge is over.
    for (int k = 0; k < kLimRounds && form->state().challenge; ++k) {
        int best = -1;
        std::size_t size = 2;
        for (int i = 0; i < kTileCount; ++i) {
            // Tile i is at column i % 7 + 1, row i / 7 + 1. For example, tile 9 is column 3, row
            // 2.
            const std::size_t n = groupAt(form->state().board, i % 7 + 1, i / 7 + 1).size();
            // The comparison is strictly greater, starting from 2. Only groups of three or more
            // count, and the first tile of the largest group wins.
            if (n > size) {
                size = n;
                best = i;
            }
        }
        QVERIFY(best >= 0);
        QTest::mouseClick(form->Image1[best], Qt::LeftButton);
    }
    QVERIFY(!form->state().challenge);
    QVERIFY(!form->challengeLabel->isVisible());
    const std::vector<std::string> boxes = dialogs.boxes();
    QVERIFY(std::any_of(boxes.begin(), boxes.end(), [](const std::string& box) {
        return box.find("每日挑战（2026-12-10）结束了。按“发布成绩”") != std::string::npos;
    }));
    const RecordFileContent saved = readRecordFile(path.toStdString());
    // The saved record carries the challenge's day as an extra field under kDayKey.
    QCOMPARE(findExtra(saved.text, kDayKey).value_or(""), std::string("2026-12-10"));

    dialogs.files.push_back(path.toStdString());
    QTest::mouseClick(form->Command17, Qt::LeftButton);
    QVERIFY(waitForPage());
    const QString answer = form->WebBrowser1->toPlainText();
    QVERIFY2(answer.contains(QStringLiteral("每日挑战 2026-12-10")), qPrintable(answer));
    QVERIFY(answer.contains(QStringLiteral("这份成绩标为复盘验证")));
    // The challenge is stored for that day, with exactly one entry.
    QCOMPARE(site::openScoreStorage(database.address())->bestOfDay("2026-12-10", 50).size(),
             std::size_t{1});
}

QTEST_MAIN(OnlineTest)
#include "OnlineTest.moc"
