#pragma once
// The console's own settings, typed: the one place that reads them by name (from the rows of
// param_table). Every read gives the current value of the parameter table, so a value the
// editor changed counts at once.
#include <QString>
#include <QtGlobal>

#include <optional>

namespace settings {

// Switches.
bool windowScale();
bool autoSave();
bool emergencyButton();
bool scopeView();
bool viewEq();
bool nightView();
bool planetariumServer();

// The controller's address and port (the port as stored: 0 when it is no number).
QString remoteHost();
int remotePort();
// The planetarium server's port; none when the value is no port (1..65535).
std::optional<quint16> serverPort();
// The planetarium clients' addresses, ";" between them.
QString planetariumClients();

// Colours as numbers 0x00BBGGRR.
quint32 lockColour();
quint32 warnColour();
quint32 flipColour();
// A colour parameter by name (Lock_Color, Warn_Color, Flip_Color).
quint32 colour(const QString &name);

// Seconds a warning stays on show; tenths of a second after a lock before the observing list
// advances (0: never by itself; the editor shows them as seconds).
int warnTimeSeconds();
int preselectDelayTenths();
// The process priority level 1..4.
int runPriority();
// Degrees from the Sun within which the observing list passes over an entry; none when the
// value is no number.
std::optional<double> sunDistanceDegrees();

// The site in the degrees text form, also when it is stored in decimal degrees; empty when
// the stored text is no angle.
QString latitudeText();
QString longitudeText();
// Files: the catalogue, the language file (empty: the system's language) and a sound by its
// parameter name (Lock_Sound, Horizon_Sound, Sun_Sound).
QString objectFile();
QString languageFile();
QString soundFile(const QString &name);
// The equinox of the controller's coordinates as stored ("J2000", "JNow").
QString mountEquinox();

// The LX200 server: on or off, its port (none when the value is no port), its allowed
// clients (";" between them), whether it speaks the apparent place of date (LX200_Equinox
// "JNow", the default; "J2000" otherwise) and the serial device it also serves (empty: none).
bool lx200Server();
std::optional<quint16> lx200Port();
QString lx200Clients();
bool lx200OfDate();
QString lx200SerialDevice();
// The stable path of the link to the LX200 server's pseudo-terminal, which serial-only apps
// open (named in the README, shown in the parameter editor): the runtime folder's
// "mountrix-remote/lx200"; empty when the system has no runtime folder.
QString lx200TerminalLink();

} // namespace settings
