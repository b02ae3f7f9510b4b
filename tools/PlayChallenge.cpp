// qob-play-challenge: plays the day's challenge of a qob-site by the game's own rules and
// writes its score record with the game's own record procedure, ready to be published as
// the game publishes it. For tests, benchmarks and anyone who wants to check a site.
//
//   qob-play-challenge SITE-URL OUT.rec [--strategy largest|random] [--rng N]
//                      [--date YYYY-MM-DD] [--name NAME] [--clock 'YYYY-M-D H:MM:SS']
#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "BoardGroups.h"
#include "BoardText.h"
#include "DailyChallenge.h"
#include "Game.h"
#include "GameWindow.h"
#include "RecordFileIo.h"
#include "RecordFiles.h"

namespace {

using namespace qob;

constexpr int kTimeoutMs = 10000;
// The site's answer is a line of JSON; anything much larger is no answer of a qob-site.
constexpr qint64 kAnswerLimit = 64 * 1024;

// Printed to standard output with exit code 0 when --help is among the arguments; otherwise
// printed to standard error after the error line, with exit code 2.
const char* const kUsage =
    "usage: qob-play-challenge SITE-URL OUT.rec [--strategy largest|random] [--rng N]\n"
    "                          [--date YYYY-MM-DD] [--name NAME] [--clock 'YYYY-M-D H:MM:SS']\n"
    "\n"
    "Fetches the day's challenge from the qob-site at SITE-URL (its base address, as the\n"
    "game's QOB_SITE_URL), plays it to its end by the game's rules and writes its score\n"
    "record to OUT.rec with the game's record procedure.\n"
    "\n"
    "  --strategy largest   click the largest group each move (the default)\n"
    "  --strategy random    click any group of three or more, chosen at random\n"
    "  --rng N              the seed of the random strategy (default 1)\n"
    "  --date YYYY-MM-DD    a past day's challenge instead of today's\n"
    "  --name NAME          the name the record carries (default qob-play-challenge)\n"
    "  --clock 'YYYY-M-D H:MM:SS'\n"
    "                       the game's clock starts at this local time (default: now)\n";

// The parsed command line: random false means the largest-group strategy, an empty date means
// today's challenge, and an empty clock means the local time at start.
struct Options {
    QString site;
    std::string out;
    bool random = false;
    unsigned rng = 1;
    std::string date;
    std::string name = "qob-play-challenge";
    std::optional<DateTime> clock;
};

// Skips arguments[0], the program name. Options and the two positionals may come in any order.
// Every option takes the next argument as its value, even one starting with "--". On failure it
// returns nullopt and leaves the reason in error.
std::optional<Options> parseOptions(const QStringList& arguments, std::string& error) {
    Options options;
    std::vector<QString> positional;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (!a.startsWith(QLatin1String("--"))) {
            positional.push_back(a);
            continue;
        }
        // An option given as the last argument has no value to take.
        if (i + 1 >= arguments.size()) {
            error = a.toStdString() + " needs a value";
            return std::nullopt;
        }
        const QString value = arguments[++i];
        bool ok = true;
        if (a == QLatin1String("--strategy")) {
            ok = value == QLatin1String("largest") || value == QLatin1String("random");
            // This is set even for a bad value, but ok is then false and the whole parse fails
            // below.
            options.random = value == QLatin1String("random");
        } else if (a == QLatin1String("--rng")) {
            // toUInt clears ok for text that is not an unsigned number, so "-1" and "abc" are
            // refused.
            options.rng = value.toUInt(&ok);
        } else if (a == QLatin1String("--date")) {
            options.date = value.toStdString();
            // The day is kept as the text given, because it goes unchanged into the query;
            // parseDay only checks it.
            ok = DateTime::parseDay(options.date).has_value();
        } else if (a == QLatin1String("--name")) {
            options.name = value.toStdString();
        } else if (a == QLatin1String("--clock")) {
            options.clock = DateTime::parse(value.toStdString());
            ok = options.clock.has_value();
        } else {
            error = "unknown option " + a.toStdString();
            return std::nullopt;
        }
        if (!ok) {
            error = "bad value for " + a.toStdString() + ": " + value.toStdString();
            return std::nullopt;
        }
    }
    // Exactly a site and an output file; a third positional fails as surely as a missing one.
    if (positional.size() != 2) {
        error = "a site address and a record file are needed";
        return std::nullopt;
    }
    options.site = positional[0];
    while (options.site.endsWith(QLatin1Char('/')))
        options.site.chop(1);
    options.out = positional[1].toStdString();
    return options;
}

// The challenge the site gives for the day, or the reason there is none.
std::optional<DailyChallenge> fetchChallenge(const Options& options, std::string& error) {
    QUrl url(options.site + QStringLiteral("/qob/challenge"));
    if (!options.date.empty())
        url.setQuery(QStringLiteral("date=") + QString::fromStdString(options.date));
    // A relative or file address would also parse, so the scheme is checked as well.
    if (!url.isValid() ||
        (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
        error = "not a web address: " + options.site.toStdString();
        return std::nullopt;
    }
    QNetworkAccessManager network;
    QNetworkRequest request(url);
    // The request is aborted if no data moves for this long, and finished is still emitted.
    request.setTransferTimeout(kTimeoutMs);
    QNetworkReply* reply = network.get(request);
    QEventLoop loop;
    // Aborting ends the reply with an error, which emits finished and so quits the loop below.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 got, qint64) {
        if (got > kAnswerLimit) reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Blocks until finished, which comes on success, error, timeout or abort alike.
    loop.exec();
    // Deletion waits for a later event loop pass, so the reply is still read below.
    reply->deleteLater();

    // Status is 0 when no HTTP answer arrived (refused, timed out, aborted), so errorString is
    // reported instead of a number.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->read(kAnswerLimit);
    // A body that is not a JSON object gives an empty object: no reason text, and empty strings
    // for date and seed.
    const QJsonObject answer = QJsonDocument::fromJson(body).object();
    // A failure reads as "URL: status 404 (reason)", with the part in brackets present only when
    // the site sent an "error" text.
    if (status != 200) {
        const QString reason = answer.value(QStringLiteral("error")).toString();
        error = url.toString().toStdString() + ": " +
                (status == 0 ? reply->errorString().toStdString()
                             : "status " + std::to_string(status)) +
                (reason.isEmpty() ? "" : " (" + reason.toStdString() + ")");
        return std::nullopt;
    }
    // Values that are not strings become empty strings; whether they are accepted is left to
    // DailyChallenge::from.
    std::optional<DailyChallenge> challenge =
        DailyChallenge::from(answer.value(QStringLiteral("date")).toString().toStdString(),
                             answer.value(QStringLiteral("seed")).toString().toStdString());
    if (!challenge) error = url.toString().toStdString() + " gave no challenge a game can play";
    return challenge;
}

// The window the rules play on here: every box answered at once, the name typed in the
// save box, and the record saved to the file asked for. Its redraw cuts the cells back to
// their tile, as the game's window does. Its clock moves on a few seconds a move, as a
// player's would.
class HeadlessWindow : public GameWindow {
  public:
    HeadlessWindow(std::string folder, std::string recordPath, std::string name, DateTime start)
        : folder_(std::move(folder)),
          recordPath_(std::move(recordPath)),
          name_(std::move(name)),
          clock_(start) {}

    // Set by main before the first showBoard, which dereferences it.
    GameState* state = nullptr;
    // Set by main before play; RecFileSave forwards to it.
    RecordFiles* records = nullptr;
    // Ends the move loop in main and is checked again before the result is reported.
    bool saved = false;
    int rounds = 0;  // of the game whose record was written
    std::int32_t totalScore = 0;

    // Every message the rules show is answered Ok, whatever its buttons.
    MsgAnswer messageBox(const std::string&, MsgButtons, MsgIcon, const std::string&) override {
        return MsgAnswer::Ok;
    }
    // Whatever the prompt, the answer is the name from --name.
    std::optional<std::string> inputBox(const std::string&, const std::string&,
                                        const std::string&) override {
        return name_;
    }
    // Any open dialog counts as cancelled.
    bool showOpen(CommonDialog&) override { return false; }
    // The save dialog always picks OUT.rec, so the record lands there and not in the scratch
    // folder.
    bool showSave(CommonDialog& dialog) override {
        dialog.fileName = recordPath_;
        return true;
    }
    void PlaySound(const std::string&) override {}
    // Walks every cell with 1-based coordinates, the layout groupAt and the board use.
    void showBoard() override {
        for (int y = 1; y <= kBoardSize; ++y)
            for (int x = 1; x <= kBoardSize; ++x)
                takeTileLook(state->board[x][y]);
    }
    // The end of the game offers its record: it is written once, the first game's.
    void RecFileSave() override {
        if (saved) return;
        // Rounds and score are copied at the moment of saving, so main reports the saved game.
        rounds = state->roundNo;
        totalScore = state->totalScore;
        records->RecFileSave();
        saved = true;
    }
    // With timers off nothing runs on its own; main alone drives the moves.
    void setTimer1Enabled(bool) override {}
    bool timer1Enabled() const override { return false; }
    void setTimer1Interval(int) override {}
    void setRingButtonsEnabled(bool) override {}
    ProgressBarControl& progressBar1() override { return bar_; }
    ProgressBarControl& progressBar2() override { return bar_; }
    int selectedOption() const override { return 2; }
    void setTileImagesVisible(bool) override {}
    void navigate(const std::string&) override {}
    void focusBrowser() override {}
    std::string programFolder() const override { return folder_; }
    // Only wait moves this clock, so the record's times depend on the start time and the number of
    // moves, not on real time.
    DateTime now() const override { return clock_; }

    // A few seconds on.
    void wait(int seconds) {
        // Days plus seconds since midnight let seconds overflow carry through minutes, hours and
        // the calendar. For example, 23:59:58 plus 3 gives 0:00:01 of the next day, and the last
        // day of a month moves to the first of the next. There are no time zones, so
        // daylight-saving changes are ignored.
        const auto t =
            std::chrono::sys_days{std::chrono::year{clock_.year} / clock_.month / clock_.day} +
            std::chrono::seconds{clock_.hour * 3600 + clock_.minute * 60 + clock_.second + seconds};
        // Flooring splits the instant into its day and the time since that midnight.
        const auto day = std::chrono::floor<std::chrono::days>(t);
        const std::chrono::year_month_day ymd{day};
        const std::chrono::hh_mm_ss time{t - day};
        clock_ = DateTime{static_cast<int>(ymd.year()),
                          static_cast<int>(static_cast<unsigned>(ymd.month())),
                          static_cast<int>(static_cast<unsigned>(ymd.day())),
                          static_cast<int>(time.hours().count()),
                          static_cast<int>(time.minutes().count()),
                          static_cast<int>(time.seconds().count())};
    }

  private:
    std::string folder_;
    std::string recordPath_;
    std::string name_;
    DateTime clock_;
    UnseenBar bar_;
};

DateTime localNow() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    // Fields are converted from struct tm, whose years count from 1900 and months from 0.
    localtime_r(&t, &tm);
    return DateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

// The tile to click: the first largest group, or any group at random; -1 when none.
int chooseTile(const GameState& state, std::mt19937* random) {
    std::vector<int> choices;
    // Starting just below the smallest group size lets the first qualifying group win.
    std::size_t largest = kSmallestGroup - 1;
    for (int i = 0; i < kTileCount; ++i) {
        const std::size_t size =
            groupAt(state.board, i % kBoardSize + 1, i / kBoardSize + 1).size();
        if (size < static_cast<std::size_t>(kSmallestGroup)) continue;
        if (random != nullptr) {
            // Each tile of a qualifying group is its own entry, so a group of n tiles is n times
            // as likely to be clicked.
            choices.push_back(i);
        } else if (size > largest) {
            largest = size;
            choices = {i};
        }
    }
    if (choices.empty()) return -1;
    if (random == nullptr) return choices.front();
    return choices[std::uniform_int_distribution<std::size_t>(0, choices.size() - 1)(*random)];
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::string error;
    const std::optional<Options> options = parseOptions(app.arguments(), error);
    if (!options) {
        // "--help" never parses: alone it lacks a value, and with one it is an unknown option. So
        // help is recognised only here, after the failure.
        const bool help = app.arguments().contains(QStringLiteral("--help"));
        (help ? std::cout : std::cerr)
            << (help ? "" : "qob-play-challenge: " + error + "\n\n") << kUsage;
        return help ? 0 : 2;
    }
    const std::optional<DailyChallenge> challenge = fetchChallenge(*options, error);
    if (!challenge) {
        std::cerr << "qob-play-challenge: " << error << "\n";
        return 1;
    }

    // The record procedure proposes a folder beside the program; here it is a scratch one.
    std::error_code ignored;
    const std::filesystem::path scratch =
        std::filesystem::temp_directory_path() /
        ("qob-play-challenge-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(scratch, ignored);

    HeadlessWindow window(scratch.string(), options->out, options->name,
                          options->clock.value_or(localNow()));
    // The function given to Game returns steady-clock ticks as a 64-bit number.
    Game game(window, [] {
        return static_cast<std::uint64_t>(
            std::chrono::steady_clock::now().time_since_epoch().count());
    });
    RecordFiles records(game.state, window, options->site.toStdString());
    // Both pointers must be set before showBoard and before any click can reach RecFileSave.
    window.state = &game.state;
    window.records = &records;
    // Seeded from --rng, so the same seed repeats the same random play; the largest strategy never
    // uses it.
    std::mt19937 random(options->rng);

    game.NewGame("auto", *challenge);
    window.showBoard();
    while (!window.saved) {
        const int tile = chooseTile(game.state, options->random ? &random : nullptr);
        if (tile < 0) break;  // the rules end such a game themselves; nothing is left to do
        // The clock moves before each click, so every move is stamped three seconds after the one
        // before it.
        window.wait(3);
        game.GameClick(tile);
        window.showBoard();
    }
    // The scratch folder is removed before checking; the record went to OUT.rec, outside it.
    std::filesystem::remove_all(scratch, ignored);

    // Reading the file back confirms that what was written is a readable record, not only that
    // saving was attempted.
    const RecordFileContent written = readRecordFile(options->out);
    if (!window.saved || written.status != RecordFileStatus::Read) {
        std::cerr << "qob-play-challenge: the record could not be written to " << options->out
                  << "\n";
        return 1;
    }
    // Reports the day, the rounds and total of the saved game, and the size of the record text
    // read back.
    std::cout << "challenge " << challenge->day() << ": " << window.rounds << " rounds, total "
              << window.totalScore << "; record " << options->out << " (" << written.text.size()
              << " bytes)\n";
    return 0;
}
