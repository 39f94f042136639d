#include "stellarium_setup.h"

#include "frame/params.h"
#include "frame/platform.h"
#include "frame/safe_file.h"
#include "frame/settings.h"
#include "frame/system_init.h"
#include "sky/equinox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

namespace stellarium_setup {
namespace {

// A text file as lines without their line ends, and the line end it uses.
struct TLines {
    QList<QByteArray> lines;
    QByteArray lineEnd;
};

QByteArray nativeLineEnd() {
    return QSysInfo::kernelType() == QLatin1String("winnt") ? QByteArrayLiteral("\r\n")
                                                            : QByteArrayLiteral("\n");
}

// Reads a whole file as lines; false when it cannot be read. A line end is LF or CR LF; a last
// line without a line end is a line too, and an empty file has no lines.
bool readLines(const QString &path, TLines &out) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;

    const qsizetype firstEnd = data.indexOf('\n');
    if (firstEnd < 0)
        out.lineEnd = nativeLineEnd();
    else
        out.lineEnd = (firstEnd > 0 && data.at(firstEnd - 1) == '\r') ? QByteArrayLiteral("\r\n")
                                                                      : QByteArrayLiteral("\n");
    out.lines.clear();
    if (data.isEmpty())
        return true;
    out.lines = data.split('\n');
    if (data.endsWith('\n'))
        out.lines.removeLast(); // the empty piece after the last line end
    for (QByteArray &line : out.lines)
        if (line.endsWith('\r'))
            line.chop(1);
    return true;
}

// Writes the lines, each followed by lineEnd. The file is replaced only once everything has
// been written, so a failed write leaves the old file as it was.
bool writeLines(const QString &path, const QList<QByteArray> &lines, const QByteArray &lineEnd) {
    QByteArray data;
    for (const QByteArray &line : lines) {
        data += line;
        data += lineEnd;
    }
    return safe_file::saveFile(path, data);
}

// "key = false" -> "key = true", "key=false" -> "key= true"; a line without "=" stays as it is.
QByteArray setTrue(const QByteArray &line) {
    const qsizetype eq = line.indexOf('=');
    if (eq < 0)
        return line;
    return line.left(eq + 1) + " true";
}

// "key": old,  ->  "key": value,  : the "," after the old value stays; no ":", no change.
QByteArray setValue(const QByteArray &line, const QByteArray &value) {
    const qsizetype colon = line.indexOf(':');
    if (colon < 0)
        return line;
    const bool separator = line.mid(colon + 1).trimmed().endsWith(',');
    return line.left(colon + 1) + ' ' + value + (separator ? "," : "");
}

QString pluginFolder(const QString &folder) {
    return folder + QStringLiteral("modules") + platform::separator() +
           QStringLiteral("TelescopeControl");
}

} // namespace

QByteArray entryFor(const char *entry, const QByteArray &equinox) {
    QByteArray line(entry);
    if (equinox == EQUINOX_J2000)
        return line;
    const QByteArray type(":TCP:");
    const qsizetype at = line.indexOf(type);
    return at < 0 ? line : line.insert(at + type.size(), equinox + ':');
}

TConfigRewrite rewriteConfig(const QList<QByteArray> &lines, const QByteArray &equinox) {
    const QByteArray server = entryFor(ENTRY_SERVER, equinox);
    TConfigRewrite result;
    bool entryPending = false;  // a "[telescopes]" header was seen, its entry not yet written
    bool pluginSection = false; // a "[plugins_load_at_startup]" header was seen
    bool hadTelescopes = false; // the file has a "[telescopes]" line
    for (const QByteArray &line : lines) {
        if (line.contains("flag_telescope_name") || line.contains("flag_telescopes")) {
            result.lines << setTrue(line);
        } else if (line.contains("[telescopes]")) {
            result.lines << line;
            entryPending = true;
            hadTelescopes = true;
        } else if (entryPending) {
            // The old entries of slot 1 go; the new one stands directly below the header.
            if (line.startsWith('1'))
                continue;
            result.lines << server << line;
            entryPending = false;
        } else if (line.contains("[plugins_load_at_startup]")) {
            result.lines << line;
            pluginSection = true;
            result.pluginSection = true;
        } else if (pluginSection && line.contains("TelescopeControl")) {
            result.lines << setTrue(line);
        } else {
            result.lines << line;
        }
    }
    if (entryPending) {
        // The section's old slot-1 lines ran to the end of the file.
        result.lines << server;
    } else if (!hadTelescopes) {
        result.lines << QByteArray() << QByteArrayLiteral("[telescopes]")
                     << entryFor(ENTRY_CONTROLLER, equinox);
    }
    return result;
}

QByteArray versionText(const QList<QByteArray> &lines) {
    for (const QByteArray &line : lines) {
        if (!line.contains("version"))
            continue;
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            return {}; // no value on the version line
        QByteArray value = line.mid(colon + 1, 255).trimmed();
        // A quoted value ends at its closing quote, whatever follows it on the line.
        if (value.startsWith('"')) {
            const qsizetype close = value.indexOf('"', 1);
            if (close > 0)
                return value.left(close + 1);
        }
        // Otherwise drop the separator that follows the value; a last member has none.
        if (value.endsWith(','))
            value.chop(1);
        return value.trimmed();
    }
    return {};
}

QList<QByteArray> stampTemplate(const QList<QByteArray> &lines, const QByteArray &version,
                                std::optional<quint16> port, const QByteArray &equinox) {
    QList<QByteArray> out;
    out.reserve(lines.size());
    for (const QByteArray &line : lines) {
        if (line.contains("version"))
            out << line + version;
        else if (port && line.contains("tcp_port"))
            out << setValue(line, QByteArray::number(*port));
        else if (line.contains("host_name"))
            out << setValue(line, '"' + QByteArray(SERVER_HOST) + '"');
        else if (line.contains("equinox"))
            out << setValue(line, '"' + equinox + '"');
        else
            out << line;
    }
    return out;
}

bool setupConfig(const QString &folder, const QByteArray &equinox) {
    const QString config = folder + QStringLiteral("config.ini");
    const QString backup = folder + QStringLiteral("config.org");
    // The backup marks the rewrite as done for this user; it is never repeated.
    if (!QFileInfo::exists(config) || QFileInfo::exists(backup))
        return false;
    if (!platform::copyFile(config, backup))
        return false; // no backup, no rewrite

    TLines source;
    if (!readLines(backup, source)) {
        QFile::remove(backup); // nothing was changed: let the next start try again
        return false;
    }
    const TConfigRewrite rewritten = rewriteConfig(source.lines, equinox);
    if (rewritten.pluginSection) {
        QDir().mkdir(folder + QStringLiteral("modules"));
        QDir().mkdir(pluginFolder(folder));
    }
    if (!writeLines(config, rewritten.lines, source.lineEnd)) {
        QFile::remove(backup); // "config.ini" is unchanged: let the next start try again
        return false;
    }
    return true;
}

bool setupTelescopes(const QString &folder, const QString &templatePath,
                     std::optional<quint16> port, const QByteArray &equinox) {
    const QString plugin = pluginFolder(folder) + platform::separator();
    const QString models = plugin + QStringLiteral("device_models.json");
    QByteArray version;
    if (QFileInfo(models).isFile()) {
        TLines modelLines;
        if (!readLines(models, modelLines))
            return false;
        // Without a version the list would not be valid JSON and the plug-in would drop it:
        // the list the user has stays.
        version = versionText(modelLines.lines);
        if (version.isEmpty())
            return false;
    } else {
        // The plug-in has not run yet. A planetarium that has never run for this user (no
        // "config.ini") gets nothing.
        if (!QFileInfo(folder + QStringLiteral("config.ini")).isFile())
            return false;
        version = DEFAULT_VERSION;
    }

    TLines templ;
    if (!readLines(templatePath, templ))
        return false;
    if (!QDir().mkpath(pluginFolder(folder)))
        return false;
    return writeLines(plugin + QStringLiteral("telescopes.json"),
                      stampTemplate(templ.lines, version, port, equinox), templ.lineEnd);
}

void SETUP_STELARIUM(const QString &folder, const QString &templatePath,
                     std::optional<quint16> port, const QByteArray &equinox) {
    // An empty folder would put every file name relative to the working folder.
    if (folder.isEmpty())
        return;
    // The steps are independent, and no failure may stop the program's start.
    try {
        setupConfig(folder, equinox);
    } catch (...) {
    }
    try {
        setupTelescopes(folder, templatePath, port, equinox);
    } catch (...) {
    }
}

void SETUP_STELARIUM() {
    try {
        SETUP_STELARIUM(platform::planetariumFolder(),
                        system_init::EXTEND_PATH(QStringLiteral("telescopes.json")),
                        settings::serverPort(), equinox::name(equinox::mountEquinox()));
    } catch (...) {
    }
}

} // namespace stellarium_setup
