// qob-site: the game's website. See --help.
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "HttpServer.h"
#include "Pages.h"
#include "ScoreStorage.h"
#include "Site.h"
#include "SiteOptions.h"
#include "StoragePool.h"

namespace {

using namespace qob::site;

std::filesystem::path programFolder() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::current_path() : self.parent_path();
}

// The help folder beside the program (the build tree), else the pages installed with it.
std::filesystem::path defaultPages() {
    const std::filesystem::path folder = programFolder();
    std::error_code error;
    if (std::filesystem::is_directory(folder / "help", error)) return folder / "help";
    return (folder / QOB_SITE_PAGES_FROM_PROGRAM).lexically_normal();
}

// The moment of a local date and time.
TimePoint localMoment(const qob::DateTime& t) {
    std::tm tm{};
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
    tm.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

// The database as the log may show it: a PostgreSQL address can hold a password.
std::string databaseKind(const std::string& database) {
    return database.rfind("sqlite:", 0) == 0 ? database : "postgresql";
}

// Each connection takes a file descriptor; the database, the pages and the server's own
// take a few more. Raises the soft limit as far as needed and allowed (systemd starts a
// service with 1024), and returns the connections that fit under it.
unsigned connectionsThatFit(unsigned wanted, unsigned threads) {
    const rlim_t others = 64 + 4 * static_cast<rlim_t>(threads);
    const rlim_t needed = wanted + others;
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) != 0) return wanted;
    if (files.rlim_cur != RLIM_INFINITY && files.rlim_cur < needed) {
        rlimit raised = files;
        raised.rlim_cur =
            files.rlim_max == RLIM_INFINITY ? needed : std::min(needed, files.rlim_max);
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0) files = raised;
    }
    if (files.rlim_cur == RLIM_INFINITY || files.rlim_cur >= needed) return wanted;
    return files.rlim_cur > others + 1 ? static_cast<unsigned>(files.rlim_cur - others) : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const ParsedOptions parsed = parseSiteOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.options) {
        if (parsed.error.empty()) {
            std::cout << siteUsage();
            return 0;
        }
        std::cerr << "qob-site: " << parsed.error << " (see qob-site --help)\n";
        return 2;
    }
    const SiteOptions& options = *parsed.options;
    // The site's days are this zone's, in every thread; set before any of them starts.
    setenv("TZ", (":" + options.timeZone).c_str(), 1);
    tzset();
    const std::filesystem::path pagesFolder =
        options.pages.empty() ? defaultPages() : std::filesystem::path(options.pages);

    // The server's threads inherit this mask, so that the signals reach sigwait below.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        const Pages pages(pagesFolder);
        StoragePool storage(options.database, openScoreStorage(options.database));

        SiteSettings settings;
        settings.publicationsPerMinute = options.publicationsPerMinute;
        settings.trustProxy = options.trustProxy;
        settings.timeZone = options.timeZone;
        if (options.clock) {
            const TimePoint fixed = localMoment(*options.clock);
            settings.clock = [fixed] { return fixed; };
        }
        settings.log = [](const std::string& line) { HttpServer::writeLog(std::cerr, line); };
        Site site(pages, storage, settings);

        HttpServerOptions http;
        http.host = options.host;
        http.port = options.port;
        http.threads = options.threads;
        http.connectionLimit = connectionsThatFit(options.connections, options.threads);
        if (http.connectionLimit < options.connections)
            HttpServer::writeLog(std::cerr, "only " + std::to_string(http.connectionLimit) +
                                                " connections fit in the limit of open files");
        http.connectionsPerAddress = options.connectionsPerAddress;
        http.headerTimeoutSeconds = options.headerTimeoutSeconds;
        HttpServer server(
            http, [&site](const HttpRequest& request) { return site.handle(request); }, std::cerr);
        if (!server.start()) {
            std::cerr << "qob-site: " << server.error() << "\n";
            return 1;
        }
        const bool v6 = options.host.find(':') != std::string::npos;
        std::cout << "qob-site listening on http://" << (v6 ? "[" : "") << options.host
                  << (v6 ? "]" : "") << ":" << server.port() << "/qob/ (database "
                  << databaseKind(options.database) << ", pages " << pagesFolder.string() << ")"
                  << std::endl;

        int signal = 0;
        sigwait(&stopSignals, &signal);
        server.stop();
        // How long the database's write lock was held at most: what publishers wait for.
        std::cout << "qob-site stopped; the longest write transaction took "
                  << longestWrite().count() / 1000.0 << " ms" << std::endl;
    } catch (const std::exception& e) {
        std::cerr << "qob-site: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
