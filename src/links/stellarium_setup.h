#pragma once
// Preparation of the planetarium's own configuration at program start, so that its
// telescope-control plug-in is loaded, shows telescopes and reaches this console over TCP.
//
// Two independent steps:
//  1. once per user: back up "config.ini" to "config.org" and rewrite "config.ini" (telescope
//     flags on, plug-in loaded at start-up, telescope slot 1 on this computer);
//  2. at every start: replace the plug-in's telescope list by the program's template, stamped
//     with the plug-in's version read from its device-model file, and pointed at this
//     console's planetarium server (127.0.0.1, TCP_Server_Port). The planetarium writes that
//     file only when it first runs with the plug-in; until then the list carries the version
//     that current planetarium releases write (DEFAULT_VERSION), so a new user's planetarium
//     connects at its first start with the plug-in instead of after a second round of restarts.
//
// Nothing here reports a failure to the operator: a missing planetarium folder or file skips
// the step concerned, and a failed read or write abandons it and leaves the planetarium's files
// as they were.
//
// Files are handled as bytes, line by line: each line's content is kept exactly (no encoding
// conversion) and every written line ends with the line end that the file being read uses
// (CR LF or LF); a file without any line end gets the system's own (CR LF on Windows, LF
// elsewhere), which is what the planetarium itself writes there.
#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace stellarium_setup {

// Entry for telescope slot 1 under an existing "[telescopes]" header: the console's planetarium
// server (port 10001). 81 characters.
inline constexpr char ENTRY_SERVER[] =
    "1                                   = Vantor Telescope:TCP:127.0.0.1:10001:500000";
// Entry written in a "[telescopes]" section appended to a file that has none (port 10000, the
// controller's default port). 81 characters.
inline constexpr char ENTRY_CONTROLLER[] =
    "1                                   = Vantor Telescope:TCP:127.0.0.1:10000:500000";

// Version text of the telescope list while the plug-in has no device-model file yet: what
// current planetarium releases write there, with its quotes (a JSON string).
inline constexpr char DEFAULT_VERSION[] = "\"0.4.1\"";
// The host the planetarium reaches this console at.
inline constexpr char SERVER_HOST[] = "127.0.0.1";

// Result of rewriting the lines of "config.ini".
struct TConfigRewrite {
    QList<QByteArray> lines;
    // A "[plugins_load_at_startup]" header was taken: the plug-in's folders are to be created.
    bool pluginSection = false;
};

// The equinox the planetarium's telescope entry names: what it sends and expects. "J2000"
// leaves the entries as they stand above; "JNow" is written into them.
inline constexpr char EQUINOX_J2000[] = "J2000";

// An entry line for the equinox: ENTRY_SERVER or ENTRY_CONTROLLER as they stand for J2000,
// with the equinox after "TCP:" otherwise ("...:TCP:JNow:127.0.0.1:10001:500000").
QByteArray entryFor(const char *entry, const QByteArray &equinox);

// The rewrite of step 1 on plain lines (without line ends). Flag lines and the plug-in's
// load line get " true" after their first "="; the old slot-1 lines below "[telescopes]" are
// replaced by ENTRY_SERVER; a file without that header gets an empty line, the header and
// ENTRY_CONTROLLER at its end (both for the equinox).
TConfigRewrite rewriteConfig(const QList<QByteArray> &lines,
                             const QByteArray &equinox = EQUINOX_J2000);

// The version text of a device-model file's lines: the value after the first ":" of the first
// line that contains "version", without the separator that follows it ("0.4.1" with its quotes
// for a line  "version": "0.4.1",  ). Empty when no line holds a version.
QByteArray versionText(const QList<QByteArray> &lines);

// The template's lines with the version text appended to each line that contains "version";
// on the other lines the value after the first ":" of a "tcp_port" line becomes port, that
// of a "host_name" line SERVER_HOST in quotes and that of an "equinox" line the equinox in
// quotes, keeping the "," that followed the old value. Without a port (no server the
// planetarium could reach) the template's port stays.
QList<QByteArray> stampTemplate(const QList<QByteArray> &lines, const QByteArray &version,
                                std::optional<quint16> port,
                                const QByteArray &equinox = EQUINOX_J2000);

// Step 1 in the planetarium folder (ending with its separator). True when "config.ini" was
// rewritten.
bool setupConfig(const QString &folder, const QByteArray &equinox = EQUINOX_J2000);

// Step 2: the telescope list from the template file for the server port. With the plug-in's
// device-model file its version is used (a file without one keeps the user's list); without
// that file the list is written with DEFAULT_VERSION when the planetarium has run for this
// user (its "config.ini" exists), creating the plug-in's folders. True when the list was
// written.
bool setupTelescopes(const QString &folder, const QString &templatePath,
                     std::optional<quint16> port, const QByteArray &equinox = EQUINOX_J2000);

// Both steps for the given planetarium folder, template, server port and equinox. Never
// throws.
void SETUP_STELARIUM(const QString &folder, const QString &templatePath,
                     std::optional<quint16> port, const QByteArray &equinox = EQUINOX_J2000);

// Both steps for the user's planetarium folder, the template "telescopes.json" of the program
// folder and the parameters TCP_Server_Port and Mount_Equinox; the last step of the start-up
// routine, after the parameter file has been loaded. Never throws.
void SETUP_STELARIUM();

} // namespace stellarium_setup
