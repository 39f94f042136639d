/*
 * Turns the command line into a TSimOptions, or into a text for the user. One table describes the
 * options to Qt's parser; parseOptions() then runs readNumbers(), readSite() and readSky() in
 * turn, and the first failure ends the work with its message. Values with a default in the table
 * are always written, while the optional ones stay empty unless given, so that the simulator's own
 * settings hold. Nothing is printed here: the caller shows the message and picks the exit code.
 */
#include "sim_options.h"

#include "frame/param_table.h"
#include "sky/convert.h"

#include <QCommandLineParser>

#include <cmath>

namespace sim {

namespace {

// Reads one option as a number with both bounds allowed. value is written only on success, so a
// caller's earlier value survives a failure; message then names the option, the text given and the
// range.
bool number(const QCommandLineParser &parser, const QString &name, double low, double high,
            double &value, QString &message) {
    const QString text = parser.value(name);
    double parsed = 0;
    if (!convert::tryStrtofloat(text.trimmed(), parsed) || parsed < low || parsed > high) {
        message = QStringLiteral("--%1: \"%2\" is not a number from %3 to %4")
                      .arg(name, text)
                      .arg(low)
                      .arg(high);
        return false;
    }
    value = parsed;
    return true;
}

// The simulator's options with a value or a switch: name, description, value name (empty for
// a switch) and default (empty: none, so that the simulator's own default applies).
struct OptionText {
    const char *name;
    const char *description;
    const char *valueName;
    const char *defaultValue;
};

// A default given here is what parser.value() returns when the option is absent. Where it is
// empty, the reader must ask isSet() first. The defaults named in those descriptions, such as 15
// degrees for the Sun, are held in TMountSettings, so the two have to be changed together.
const OptionText OPTIONS[] = {
    {"host", "Address to listen on (default 127.0.0.1).", "address", "127.0.0.1"},
    {"port",
     "TCP port to listen on (default 10000; 0 lets the system choose, the bound port is printed "
     "on stdout).",
     "port", "10000"},
    {"lat", "Site latitude, north positive, as 52d24'54\" or decimal degrees (default 52d24'54\").",
     "angle", ""},
    {"long", "Site longitude, east positive, as 6d57'57\" or decimal degrees (default 6d57'57\").",
     "angle", ""},
    {"time-scale", "Simulated seconds per real second (default 1 = real time).", "factor", "1"},
    {"rate", "Position reports per second (default 10).", "n", "10"},
    {"sun-limit", "Refuse go-tos within this many degrees of the Sun (default 15).", "degrees", ""},
    {"slew-rate", "Slew speed of both axes in degrees per second (default 4).", "degrees", ""},
    {"flip-range", "Report the flip range from this many degrees before the limit (default 15).",
     "degrees", ""},
    {"limit", "Stop tracking this many degrees past the meridian (default 10).", "degrees", ""},
    {"param-file",
     "Load the parameter table from this file and save it there after every accepted edit "
     "(default: none, edits last until exit).",
     "file", ""},
    {"io-loop", "Wire each output bit n of an IO block to its input bit n+1.", "", ""},
    {"start-time",
     "Start the simulated clock at this UTC time, ISO 8601 (default: the system clock).", "time",
     ""},
    {"equinox",
     "The equinox of the coordinates spoken: j2000 (default) or jnow, the apparent place of "
     "date.",
     "j2000|jnow", "j2000"},
    {"keep-connections",
     "Keep a console host's older connections when it connects again (several consoles on one "
     "host). By default the older connection is dropped, so that nothing still on its way over "
     "it is acted on.",
     "", ""},
    {"verbose",
     "Log every message in and out, decoded, and every older connection dropped, to stderr.", "",
     ""},
};

void addOptions(QCommandLineParser &parser) {
    parser.setApplicationDescription(QStringLiteral(
        "Mount-controller simulator: a German equatorial mount behind the controller link, "
        "for running and testing the console without hardware."));
    for (const OptionText &o : OPTIONS) {
        QCommandLineOption option(QString::fromLatin1(o.name), QString::fromUtf8(o.description));
        // An empty value name makes the option a switch to Qt; with a name, the parser expects a
        // value after it.
        option.setValueName(QString::fromLatin1(o.valueName));
        // Setting no default keeps the entry apart from those that have one.
        if (*o.defaultValue != '\0')
            option.setDefaultValue(QString::fromLatin1(o.defaultValue));
        parser.addOption(option);
    }
}

// The port, the clock's scale, the report rate and the optional limits in degrees.
bool readNumbers(const QCommandLineParser &parser, TSimOptions &options, QString &message) {
    // Holds each number until it is accepted; time-scale and rate are written straight into
    // options instead.
    double value = 0;
    if (!number(parser, QStringLiteral("port"), 0, 65535, value, message))
        return false;
    // The port is read as a floating-point number, so 10000.5 passes the range check and has to be
    // caught here.
    if (value != std::floor(value)) {
        message = QStringLiteral("--port: \"%1\" is not a whole number")
                      .arg(parser.value(QStringLiteral("port")));
        return false;
    }
    // The cast cannot lose anything: the value is whole and lies between 0 and 65535.
    options.PORT = quint16(value);
    if (!number(parser, QStringLiteral("time-scale"), 0.001, 100000, options.timeScale, message))
        return false;
    if (!number(parser, QStringLiteral("rate"), 0.1, 100, options.rate, message))
        return false;
    struct Ranged {
        const char *name;
        double low, high;
        // Refers to the member of options itself, so the loop below fills it by assigning through
        // the table.
        std::optional<double> &target;
    } ranged[] = {{"sun-limit", 0, 90, options.sunLimit},
                  {"slew-rate", 0.01, 90, options.slewRate},
                  {"flip-range", 0, 90, options.flipRange},
                  {"limit", 0, 90, options.limit}};
    for (Ranged &r : ranged) {
        const QString name = QString::fromLatin1(r.name);
        // An option not given leaves its target empty, which is different from a given 0: --limit
        // 0 sets a limit at the meridian.
        if (!parser.isSet(name))
            continue;
        if (!number(parser, name, r.low, r.high, value, message))
            return false;
        r.target = value;
    }
    return true;
}

// The site's latitude and longitude, each within its bound.
bool readSite(const QCommandLineParser &parser, TSimOptions &options, QString &message) {
    struct Angle {
        const char *name;
        // In degrees, while the parsed angle is in arcseconds: the check compares with 90 * 3600 =
        // 324000 for the latitude and 648000 for the longitude, both ends allowed.
        double limit;
        std::optional<double> &target;
    } angles[] = {{"lat", 90, options.LAT}, {"long", 180, options.LONG}};
    for (Angle &a : angles) {
        const QString name = QString::fromLatin1(a.name);
        if (!parser.isSet(name))
            continue;
        // The console's own reading of a site angle, so both programs take the same texts.
        const std::optional<double> arcsec = param_table::angleOf(parser.value(name));
        // An unreadable text and an angle out of bounds share one message. The empty case must be
        // tested first, because the second test reads the value.
        if (!arcsec || std::fabs(*arcsec) > a.limit * 3600) {
            message = QStringLiteral("--%1: \"%2\" is not an angle within +-%3 degrees")
                          .arg(name, parser.value(name))
                          .arg(a.limit);
            return false;
        }
        a.target = *arcsec;
    }
    return true;
}

// The equinox spoken and the simulated clock's start.
bool readSky(const QCommandLineParser &parser, TSimOptions &options, QString &message) {
    const QString equinox = parser.value(QStringLiteral("equinox"));
    // Case does not matter, so JNow is taken as well. The option has a default, so the text is
    // j2000 when none was given.
    options.ofDate = equinox.compare(QLatin1String("jnow"), Qt::CaseInsensitive) == 0;
    if (!options.ofDate && equinox.compare(QLatin1String("j2000"), Qt::CaseInsensitive) != 0) {
        message = QStringLiteral("--equinox: \"%1\" is neither j2000 nor jnow").arg(equinox);
        return false;
    }
    // Without the option startTime is left untouched, and the system clock applies.
    if (!parser.isSet(QStringLiteral("start-time")))
        return true;
    QDateTime start =
        QDateTime::fromString(parser.value(QStringLiteral("start-time")), Qt::ISODate);
    if (!start.isValid()) {
        message = QStringLiteral("--start-time: \"%1\" is not an ISO 8601 time")
                      .arg(parser.value(QStringLiteral("start-time")));
        return false;
    }
    // setTimeSpec() relabels the time without shifting it, so 22:00 stays 22:00 in UTC whatever
    // the machine's zone. It must come before toUTC(), which would convert from local time. A time
    // with an offset skips this: 22:00+02:00 becomes 20:00 UTC.
    if (start.timeSpec() == Qt::LocalTime) // no zone given: UTC
        start.setTimeSpec(Qt::UTC);
    options.startTime = start.toUTC();
    return true;
}

} // namespace

// message is filled for HELP and ERROR. After an ERROR options may be partly written, so it is
// only for use after OK.
TParseResult parseOptions(const QStringList &arguments, TSimOptions &options, QString &message) {
    QCommandLineParser parser;
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    parser.addOption(help);
    const QCommandLineOption version(QStringLiteral("version"),
                                     QStringLiteral("Show the version and exit."));
    parser.addOption(version);
    addOptions(parser);
    // parse() only reports a failure, where process() would print the error and end the program
    // itself.
    if (!parser.parse(arguments)) {
        message = parser.errorText();
        return TParseResult::ERROR;
    }
    // Help and version come before the values are checked, so --help works beside a wrong port
    // number. An unknown option has already failed above.
    if (parser.isSet(help)) {
        message = parser.helpText();
        return TParseResult::HELP;
    }
    if (parser.isSet(version)) {
        // Ends with its own line break, because the caller writes the text with fputs(), which
        // adds none.
        message = QStringLiteral("mountrix_sim %1\n").arg(QLatin1String(MR_VERSION));
        return TParseResult::HELP;
    }
    if (!parser.positionalArguments().isEmpty()) {
        message =
            QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().first());
        return TParseResult::ERROR;
    }
    options.HOST = parser.value(QStringLiteral("host"));
    // Evaluation stops at the first reader that fails, so message keeps that reader's text.
    if (!readNumbers(parser, options, message) || !readSite(parser, options, message) ||
        !readSky(parser, options, message))
        return TParseResult::ERROR;
    options.paramFile = parser.value(QStringLiteral("param-file"));
    options.ioLoop = parser.isSet(QStringLiteral("io-loop"));
    options.verbose = parser.isSet(QStringLiteral("verbose"));
    options.keepConnections = parser.isSet(QStringLiteral("keep-connections"));
    return TParseResult::OK;
}

} // namespace sim
