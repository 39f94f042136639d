#pragma once
// Command-line options of the mount-controller simulator.
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace sim {

struct TSimOptions {
    QString HOST = QStringLiteral("127.0.0.1");
    quint16 PORT = 10000; // 0: the system chooses (printed on stdout)
    double timeScale = 1; // simulated seconds per real second
    double rate = 10;     // position reports per real second
    QString paramFile;    // empty: the table lives in memory only
    bool verbose = false;
    // --keep-connections: a host's older connections stay when it connects again (several
    // consoles on one host); by default the older one is dropped.
    bool keepConnections = false;
    QDateTime startTime; // invalid: the system clock (UTC) at start

    // Settings that also live in the simulator's parameter table. Only the ones given on the
    // command line are set; they override the parameter file.
    std::optional<double> LAT;       // arcseconds, north positive
    std::optional<double> LONG;      // arcseconds, east positive
    std::optional<double> sunLimit;  // degrees
    std::optional<double> slewRate;  // degrees per second
    std::optional<double> flipRange; // degrees
    std::optional<double> limit;     // degrees past the meridian
    bool ioLoop = false;
    // --equinox jnow: go-tos, calibrations and reports in the apparent place of date (the Sun
    // check compares with the Sun's place of date); otherwise J2000.
    bool ofDate = false;
};

enum class TParseResult { OK, HELP, ERROR };

// Parses the arguments (the first one is the program name). On ERROR, message says why; on
// HELP, message holds the text to print before exiting: the help, or the version line.
TParseResult parseOptions(const QStringList &arguments, TSimOptions &options, QString &message);

} // namespace sim
