/*
 * Reads qob-site's command line into SiteOptions, writes its help text and checks time zone names
 * against the system's zone database. parseSiteOptions walks the arguments left to right, taking
 * each option's value from the next argument and handing numbers and the listen address to the
 * helpers below. After the walk it fills in the per-address default that --trust-proxy changes and
 * checks the time zone. It returns ParsedOptions with options set only on success. An empty error
 * with no options means help was asked for. The help text takes its defaults and limits from
 * HttpServerOptions and the record constants, so it shows the values the server uses.
 */
#include "SiteOptions.h"

#include <charconv>
#include <cstdlib>
#include <fstream>

#include "HttpServer.h"
#include "RecordExtras.h"
#include "Site.h"

namespace qob::site {

namespace {

// Parses the whole text as one Number within [low, high], both ends included, and leaves out
// untouched on failure. from_chars accepts no sign, so "+5" fails, and for unsigned types so does
// "-1". Trailing characters fail through the end check: "12x" stops at 'x' and is refused. Empty
// text fails as well. For example "8600" within 0..65535 gives 8600, while "70000" is out of
// range.
template <class Number>
bool parseNumber(const std::string& text, Number low, Number high, Number& out) {
    Number n{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (error != std::errc() || end != text.data() + text.size() || n < low || n > high)
        return false;
    out = n;
    return true;
}

// "ADDRESS:PORT", the address of IPv6 in brackets.
bool parseListen(const std::string& text, SiteOptions& options) {
    // Splits at the last colon, so colons inside an IPv6 address stay in the host. "[::1]:8600"
    // splits at index 5, giving host "[::1]", which is then unbracketed to "::1".
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos) return false;
    std::string host = text.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    // An empty host such as ":8600" or "[]:8600" is refused. Port 0 is accepted and asks for a
    // free port. options is written only after both parts pass.
    unsigned port = 0;
    if (host.empty() || !parseNumber(text.substr(colon + 1), 0u, 65535u, port)) return false;
    options.host = host;
    options.port = static_cast<std::uint16_t>(port);
    return true;
}

}  // namespace

std::string siteUsage() {
    // Default-constructed, it supplies the numbers the help text quotes, so they follow
    // HttpServerOptions' defaults.
    const HttpServerOptions http;
    return "usage: qob-site [OPTION]...\n"
           "\n"
           "The website of 霁虹珠台 QOB: the game's help pages, the ranking, and the page\n"
           "that takes the score records the game publishes.\n"
           "\n"
           "options:\n"
           "  --listen ADDRESS:PORT     where to listen (default 127.0.0.1:8600; [::1]:8600\n"
           "                            for IPv6; port 0 takes a free port)\n"
           "  --db sqlite:PATH          the scores in an SQLite file (default\n"
           "                            sqlite:qob-site.db in the working folder)\n"
           "  --db postgresql://...     the scores in PostgreSQL (a libpq URI)\n"
           "  --pages FOLDER            the game's help pages (default: the help folder\n"
           "                            beside this program, else the pages installed\n"
           "                            with it)\n"
           "  --publications-per-minute N\n"
           "                            publications one client address may make in a\n"
           "                            minute (default 10; 0 for no limit)\n"
           "  --trust-proxy             a reverse proxy stands in front: the client is\n"
           "                            the last address of X-Forwarded-For\n"
           "  --threads N               threads that answer requests (default 4)\n"
           "  --connections N           connections open at once, in all (default " +
           std::to_string(http.connectionLimit) +
           ")\n"
           "  --connections-per-address N\n"
           "                            open connections one address (an IPv6 address's\n"
           "                            /64) may hold (default " +
           std::to_string(http.connectionsPerAddress) +
           ";\n"
           "                            with --trust-proxy 0; 0 for no limit)\n"
           "  --header-timeout SECONDS  the time a connection has to send a request's line\n"
           "                            and headers, from its start or its last answer\n"
           "                            (default " +
           std::to_string(http.headerTimeoutSeconds) +
           "; 0 for none)\n"
           "  --time-zone ZONE          the zone of the site's days: today, this week and\n"
           "                            the daily challenge (default Asia/Shanghai)\n"
           "  --clock 'YYYY-M-D H:MM:SS'\n"
           "                            for tests: the site's clock stands still at this\n"
           "                            local time\n"
           "  --help                    this text\n"
           "\n"
           "Limits: a score record of at most " +
           std::to_string(kScoreRecordLimit) + " bytes; a request target of at most " +
           std::to_string(longestPublicationTarget()) +
           " bytes\n(the record with every byte written as %XX). A request line and headers\n"
           "that do not fit in " +
           std::to_string(http.connectionMemory) +
           " bytes are refused before they are read whole. A connection\n"
           "without a byte coming or going for " +
           std::to_string(http.timeoutSeconds) +
           " s while it is answered is closed.\n"
           "\n"
           "One log line per request on standard error: time (UTC), client, method,\n"
           "target (shortened), status, duration.\n";
}

// Only letters, digits and "/_-+" pass. A leading "/" or any ".." is refused, so the joined path
// stays inside the zone folder.
bool isTimeZone(const std::string& name) {
    if (name.empty() || name.size() > 64 || name.front() == '/' ||
        name.find("..") != std::string::npos)
        return false;
    for (const char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '/' || c == '_' || c == '-' || c == '+'))
            return false;
    // TZDIR, when set, replaces the usual folder.
    const char* folder = std::getenv("TZDIR");
    std::ifstream zone(std::string(folder != nullptr ? folder : "/usr/share/zoneinfo") + "/" + name,
                       std::ios::binary);
    // A name passes only when the file's first four bytes are the TZif format's magic. A missing
    // file, a folder or a short file fails at the read.
    char magic[4] = {};
    return zone.read(magic, sizeof magic) && std::string_view(magic, 4) == "TZif";
}

// Option values are taken from the next argument whatever they look like, so "--db --threads"
// gives the database the text "--threads".
ParsedOptions parseSiteOptions(const std::vector<std::string>& arguments) {
    SiteOptions options;
    ParsedOptions parsed;
    bool perAddressGiven = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        // Help wins wherever it appears. The result has neither options nor an error, and later
        // arguments are not looked at.
        if (option == "--help" || option == "-h") return parsed;
        if (option == "--trust-proxy") {
            options.trustProxy = true;
            continue;
        }
        // Every option except the two flags above needs a following argument. Words not starting
        // with "--" get a different message.
        if (i + 1 >= arguments.size()) {
            parsed.error = option.rfind("--", 0) == 0 ? option + " needs a value"
                                                      : "unknown argument " + option;
            return parsed;
        }
        const std::string& value = arguments[++i];
        bool ok = true;
        if (option == "--listen")
            ok = parseListen(value, options);
        else if (option == "--db")
            options.database = value;
        else if (option == "--pages")
            options.pages = value;
        else if (option == "--publications-per-minute")
            ok = parseNumber<std::int64_t>(value, 0, 1'000'000'000, options.publicationsPerMinute);
        else if (option == "--threads")
            ok = parseNumber(value, 1u, 256u, options.threads);
        else if (option == "--connections")
            ok = parseNumber(value, 1u, 1000000u, options.connections);
        else if (option == "--connections-per-address")
            ok = perAddressGiven = parseNumber(value, 0u, 1000000u, options.connectionsPerAddress);
        else if (option == "--header-timeout")
            ok = parseNumber(value, 0u, 3600u, options.headerTimeoutSeconds);
        else if (option == "--time-zone")
            options.timeZone = value;
        else if (option == "--clock")
            ok = (options.clock = DateTime::parse(value)).has_value();
        else {
            parsed.error = "unknown option " + option;
            return parsed;
        }
        if (!ok) {
            parsed.error = "bad value for " + option + ": " + value;
            return parsed;
        }
    }
    // This runs after the walk, so an explicit --connections-per-address keeps its value whether
    // it comes before or after --trust-proxy.
    if (options.trustProxy && !perAddressGiven) options.connectionsPerAddress = 0;
    // Both the default zone and a given one are checked, so a system without the zone files
    // refuses to start.
    if (!isTimeZone(options.timeZone)) {
        parsed.error = "no time zone " + options.timeZone + " in the system's zone database";
        return parsed;
    }
    parsed.options = options;
    return parsed;
}

}  // namespace qob::site
