/*
 * Turns the console's named parameters into typed values. Each call looks the value up again
 * through params and keeps no copy, so callers that need one steady value must hold it themselves.
 * Plain switches, texts and numbers are passed on as read, while ports, angles and the Sun
 * distance go through param_table, which judges or converts the stored text.
 */
#include "settings.h"

#include "param_table.h"
#include "params.h"
#include "platform.h"

namespace settings {

namespace {

// The names are plain strings that the compiler cannot check, so a renamed parameter must be
// changed here too.
bool on(const char *name) {
    return params::GET_BPARAM(QLatin1String(name));
}

QString text(const char *name) {
    return params::GET_PARAM(QLatin1String(name));
}

int whole(const char *name) {
    return params::GET_IPARAM(QLatin1String(name));
}

} // namespace

bool windowScale() {
    return on("Window_Scale");
}
bool autoSave() {
    return on("Auto_save");
}
bool emergencyButton() {
    return on("Emergency_Button");
}
bool scopeView() {
    return on("Scope_View");
}
bool viewEq() {
    return on("View_Eq");
}
bool nightView() {
    return on("Night_View");
}
bool planetariumServer() {
    return on("TCP_Server");
}

QString remoteHost() {
    return text("TCP_Remote_Host");
}
int remotePort() {
    return whole("TCP_Remote_Port");
}

// Read as text so that portOf sees the whole number: 70000 cut to 16 bits would be 4464.
std::optional<quint16> serverPort() {
    // A number outside the port range would be cut to 16 bits and open some other port.
    return param_table::portOf(text("TCP_Server_Port"));
}

QString planetariumClients() {
    return text("TCP_Clients");
}

// Red is the lowest byte, so 255 (0x000000FF) is pure red.
quint32 colour(const QString &name) {
    return quint32(params::GET_IPARAM(name));
}
quint32 lockColour() {
    return colour(QStringLiteral("Lock_Color"));
}
quint32 warnColour() {
    return colour(QStringLiteral("Warn_Color"));
}
quint32 flipColour() {
    return colour(QStringLiteral("Flip_Color"));
}

int warnTimeSeconds() {
    return whole("Warn_Time");
}
int preselectDelayTenths() {
    return whole("Preselect_Delay");
}
int runPriority() {
    return whole("Run_Priority");
}

// None is kept apart from 0, which is a valid number; `value` is used only after numberOf has
// succeeded.
std::optional<double> sunDistanceDegrees() {
    const param_table::ParamSpec *spec = param_table::find(QStringLiteral("Sun_Distance"));
    double value = 0;
    if (!spec || !param_table::numberOf(*spec, text("Sun_Distance"), value))
        return std::nullopt;
    return value;
}

// Typed in decimal degrees or in the degrees form, the site's readers get the degrees form.
QString latitudeText() {
    return param_table::degreesForm(text("Lat"));
}
QString longitudeText() {
    return param_table::degreesForm(text("Long"));
}
QString objectFile() {
    return text("Object_File");
}
QString languageFile() {
    return text("Language");
}
QString soundFile(const QString &name) {
    return params::GET_PARAM(name);
}
QString mountEquinox() {
    return text("Mount_Equinox");
}

bool lx200Server() {
    return on("LX200_Server");
}
std::optional<quint16> lx200Port() {
    return param_table::portOf(text("LX200_Port"));
}
QString lx200Clients() {
    return text("LX200_Clients");
}
// Anything but J2000 counts as of date: " j2000 " gives false, while "JNow", an empty text or a
// misspelling gives true.
bool lx200OfDate() {
    return text("LX200_Equinox").trimmed().compare(QLatin1String("J2000"), Qt::CaseInsensitive) !=
           0;
}
// Trimmed, so a field holding only spaces counts as no device.
QString lx200SerialDevice() {
    return text("LX200_Serial").trimmed();
}
// Only builds the path and creates nothing. The empty folder is caught first, or the result would
// be a path directly under the root.
QString lx200TerminalLink() {
    const QString folder = platform::runtimeFolder();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/mountrix-remote/lx200");
}

} // namespace settings
