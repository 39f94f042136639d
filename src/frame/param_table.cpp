#include "param_table.h"

#include "params.h"
#include "sky/convert.h"
#include "system_init.h"

#include <cmath>

namespace param_table {

namespace {

// The default value alone is read as UTF-8. The other strings pass through QLatin1String, so they
// should stay plain ASCII.
ParamSpec row(const char *name, const char *section, const char *value, Kind kind,
              const char *allowed = "", const char *unit = "") {
    ParamSpec spec;
    spec.name = QLatin1String(name);
    spec.section = QLatin1String(section);
    spec.defaultValue = QString::fromUtf8(value);
    spec.kind = kind;
    spec.allowed = QLatin1String(allowed);
    spec.unit = QLatin1String(unit);
    return spec;
}

// Both limits are themselves allowed values. With decimals above 0, numberOf reads the text as a
// fraction instead of a whole number.
ParamSpec number(const char *name, const char *section, const char *value, const char *unit,
                 double minimum, double maximum, int decimals = 0) {
    ParamSpec spec = row(name, section, value, Kind::Number, "", unit);
    spec.minimum = minimum;
    spec.maximum = maximum;
    spec.decimals = decimals;
    return spec;
}

ParamSpec port(const char *name, const char *value) {
    ParamSpec spec = row(name, "connect", value, Kind::Port, "", "#");
    // These limits are what lets portOf narrow the number to quint16 without loss.
    spec.minimum = 1;
    spec.maximum = 65535;
    return spec;
}

// A sound file shipped in the program folder.
ParamSpec sound(const char *name, const char *file) {
    ParamSpec spec = row(name, "Window", file, Kind::File, "", "path");
    // The row keeps the bare file name; defaultOf puts the program folder in front when the
    // default is asked for.
    spec.inProgramFolder = true;
    return spec;
}

// A site angle, in degrees either way of zero up to `limit`.
ParamSpec angle(const char *name, const char *value, double limit) {
    ParamSpec spec = row(name, "location", value, Kind::Angle);
    spec.minimum = -limit;
    spec.maximum = limit;
    return spec;
}

// A setting the console does not act on: the editor leaves it out.
ParamSpec unused(ParamSpec spec) {
    spec.unused = true;
    return spec;
}

// A whole number of tenths in the file, edited in seconds with a tenth.
ParamSpec tenths(ParamSpec spec) {
    spec.storedPerShown = 10;
    return spec;
}

std::vector<ParamSpec> build() {
    const char *yesNo = "Yes;No";
    const char *onOff = "On;Off";
    return {
        unused(row("Window_State", "Window", "Normal", Kind::Choice, "Maximized;Minimized;Normal")),
        unused(row("Window_Border", "Window", "Sizeable", Kind::Choice, "None;Sizeable")),
        row("Window_Scale", "Window", "Yes", Kind::Switch, yesNo),
        unused(row("Manual_Button", "Window", "Yes", Kind::Switch, yesNo)),
        unused(row("Object_Button", "Window", "Yes", Kind::Switch, yesNo)),
        unused(row("PreSelect_Button", "Window", "Yes", Kind::Switch, yesNo)),
        unused(row("Hardware_Button", "Window", "No", Kind::Switch, yesNo)),
        row("Auto_save", "Window", "Yes", Kind::Switch, yesNo),
        row("Emergency_Button", "Window", "No", Kind::Switch, yesNo),
        unused(row("TCP_show", "connect", "On", Kind::Switch, onOff)),
        unused(number("DT_off", "connect", "10", "mil sec", 0, 60000)),
        row("Run_Priority", "param", "3", Kind::Choice, "1;2;3;4", "#"),
        row("Lock_Color", "Window", "$0000FF00", Kind::Colour, "", "color"),
        sound("Lock_Sound", "ding.wav"),
        row("Warn_Color", "Window", "$000000FF", Kind::Colour, "", "color"),
        sound("Horizon_Sound", "Windows XP Hardware Fail.wav"),
        row("Flip_Color", "Window", "$0000FFFF", Kind::Colour, "", "color"),
        sound("Sun_Sound", "Windows XP Battery Critical.wav"),
        number("Warn_Time", "Window", "5", "sec", 0, 3600),
        // East and north positive.
        angle("Long", "6d57'57\"", 360),
        angle("Lat", "52d24'54\"", 90),
        row("View_Eq", "param", "No", Kind::Switch, yesNo),
        row("Scope_View", "param", "Off", Kind::Switch, onOff),
        // The wait after a lock before the observing list moves on: tenths of a second in the
        // file (the console's cycle of 10 ms counts ten ticks a unit), seconds in the editor.
        tenths(number("Preselect_Delay", "param", "0", "sec", 0, 86400)),
        port("TCP_Remote_Port", "10000"),
        row("TCP_Remote_Host", "connect", "127.0.0.1", Kind::Text, "", "IP addr"),
        row("TCP_Server", "connect", "On", Kind::Switch, onOff),
        port("TCP_Server_Port", "10001"),
        row("TCP_Clients", "connect", "127.0.0.1", Kind::Text, "", "IP addr"),
        unused(number("TCP_MaxConn", "connect", "2", "#", 0, 1000)),
        row("Object_File", "Objects", "objects.lst", Kind::File, "", "path"),
        // The last entry of the Window section: deep red on black, for the dark.
        row("Night_View", "Window", "No", Kind::Switch, yesNo),
        // The observing list passes over entries closer to the Sun than this after a lock.
        number("Sun_Distance", "param", "15", "deg", 0, 90, 1),
        // The language file: empty follows the system's language.
        row("Language", "Window", "", Kind::File, "", "path"),
        // The equinox of the controller's coordinates: J2000 as the catalogues, or the
        // apparent place of date; the planetarium's telescope entry follows it.
        row("Mount_Equinox", "Remote", "J2000", Kind::Choice, "J2000;JNow"),
        // The LX200 server for SkySafari, Stellarium's direct connection and INDI's LX200
        // drivers: its port, its allowed clients, the equinox of the coordinates it speaks
        // (JNow, as LX200 apps expect), and a serial device it also serves (empty: none; the
        // pseudo-terminal is opened with the server anyway).
        row("LX200_Server", "connect", "On", Kind::Switch, onOff),
        port("LX200_Port", "4030"),
        row("LX200_Clients", "connect", "127.0.0.1", Kind::Text, "", "IP addr"),
        row("LX200_Equinox", "connect", "JNow", Kind::Choice, "JNow;J2000"),
        row("LX200_Serial", "connect", "", Kind::Text, "", "path"),
    };
}

} // namespace

const std::vector<ParamSpec> &specs() {
    // Built once and constant afterwards, so the pointers that find hands out stay valid while the
    // program runs.
    static const std::vector<ParamSpec> table = build();
    return table;
}

// Letter case is ignored. An unknown name gives nullptr, which the caller has to test for.
const ParamSpec *find(const QString &name) {
    for (const ParamSpec &spec : specs())
        if (spec.name.compare(name, Qt::CaseInsensitive) == 0)
            return &spec;
    return nullptr;
}

QString defaultOf(const ParamSpec &spec) {
    return spec.inProgramFolder ? system_init::EXTEND_PATH(spec.defaultValue) : spec.defaultValue;
}

std::optional<quint16> portOf(const QString &text) {
    static const ParamSpec anyPort = port("", "");
    int value = 0;
    if (!usable(anyPort, text) || !params::toIparam(text, value))
        return std::nullopt;
    return quint16(value);
}

bool numberOf(const ParamSpec &spec, const QString &text, double &value) {
    if (spec.decimals > 0)
        return convert::tryStrtofloat(text.trimmed(), value);
    int whole = 0;
    if (!params::toIparam(text, whole))
        return false;
    value = whole;
    return true;
}

std::optional<double> angleOf(const QString &text) {
    const QString trimmed = text.trimmed();
    double value = 0;
    if (convert::tryStrtofloat(trimmed, value))
        value *= 3600; // decimal degrees
    else if (trimmed.contains(QLatin1Char('d')))
        try {
            value = convert::DEGTOREAL(trimmed);
        } catch (const convert::EConvertError &) {
            return std::nullopt;
        }
    else
        return std::nullopt;
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

QString degreesForm(const QString &text) {
    const std::optional<double> arcseconds = angleOf(text);
    if (!arcseconds)
        return QString();
    if (text.contains(QLatin1Char('d')))
        return text;
    return convert::REALTODEG(*arcseconds);
}

bool usable(const ParamSpec &spec, const QString &text) {
    switch (spec.kind) {
    case Kind::Switch:
    case Kind::Choice:
        return params::SPLIT_VALUES(spec.allowed, QStringLiteral(";"))
            .contains(text, Qt::CaseInsensitive);
    case Kind::Port:
    case Kind::Number: {
        double value = 0;
        return numberOf(spec, text, value) && value >= spec.minimum && value <= spec.maximum;
    }
    case Kind::Colour: {
        int value = 0;
        return params::toIparam(text, value);
    }
    case Kind::Angle: {
        const std::optional<double> arcseconds = angleOf(text);
        return arcseconds && std::fabs(*arcseconds) <= spec.maximum * 3600;
    }
    case Kind::File:
    case Kind::Text:
        break;
    }
    return true;
}

} // namespace param_table
