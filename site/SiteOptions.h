#pragma once
// qob-site's command line.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "DateTime.h"
#include "HttpServer.h"

namespace qob::site {

struct SiteOptions {
    std::string host = "127.0.0.1";
    std::uint16_t port = 8600;
    std::string database = "sqlite:qob-site.db";
    std::string pages;  // empty: the help folder beside the program, else the installed one
    std::int64_t publicationsPerMinute = 10;
    bool trustProxy = false;
    unsigned threads = HttpServerOptions{}.threads;
    unsigned connections = HttpServerOptions{}.connectionLimit;  // open at once, in all
    // Open at once from one address. With --trust-proxy every connection is the proxy's,
    // which limits its clients' (nginx's limit_conn): no limit unless one is given.
    unsigned connectionsPerAddress = HttpServerOptions{}.connectionsPerAddress;
    unsigned headerTimeoutSeconds = HttpServerOptions{}.headerTimeoutSeconds;
    std::optional<DateTime> clock;  // the site's clock stands still here (local time)
    // The zone of the site's days (today, this week, the daily challenge): a name of the
    // system's zone database.
    std::string timeZone = "Asia/Shanghai";
};

struct ParsedOptions {
    std::optional<SiteOptions> options;  // nothing: help was asked for, or an error
    std::string error;                   // empty when help was asked for
};

ParsedOptions parseSiteOptions(const std::vector<std::string>& arguments);

// The text of --help.
std::string siteUsage();

// Whether the system's zone database (TZDIR, /usr/share/zoneinfo) holds a zone of this name.
bool isTimeZone(const std::string& name);

}  // namespace qob::site
