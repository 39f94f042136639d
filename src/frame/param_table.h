#pragma once
// The console's own parameters as data: one row per parameter with its section, default,
// kind and range. The defaults written at the first start, the checks of the values read from
// the parameter file, the editor's control for each row and the typed accessors (settings.h)
// all come from this table. The parameter file's format is that of params.h: names, sections,
// allowed values and units are stored there as this table gives them.
#include <QString>

#include <optional>
#include <vector>

namespace param_table {

// What a value is, which decides how it is checked and edited.
enum class Kind {
    Switch, // two words, the first true ("Yes;No", "On;Off"): a check box
    Choice, // one of the allowed words: a list
    Port,   // a TCP port, 1..65535
    Number, // a number within [minimum, maximum] (with decimals when decimals > 0)
    Colour, // "$00BBGGRR"
    Angle,  // decimal degrees ("35.68") or the degrees form ("35d40'48\""), within ±maximum°
    File,   // a path; empty means none
    Text    // free text
};

struct ParamSpec {
    QString name;
    QString section;
    QString defaultValue; // a file name in the program folder when inProgramFolder
    Kind kind = Kind::Text;
    QString allowed; // the allowed words, ";" between them (switches and choices)
    QString unit;    // as stored and shown beside the value
    double minimum = 0;
    double maximum = 0;
    int decimals = 0;
    // Stored units in one unit shown by the editor: the file keeps whole numbers of the
    // smaller unit (Preselect_Delay: 10, tenths of a second stored, seconds shown with a
    // tenth). Minimum and maximum are in the stored unit.
    int storedPerShown = 1;
    bool inProgramFolder = false;
    // A setting the console does not act on (yet): kept in the file, not shown by the editor.
    bool unused = false;
};

// Every parameter, in the order of the parameter file and of the editor's rows.
const std::vector<ParamSpec> &specs();
// The row of a parameter, its name in any letter case; null for a name the console does not
// have.
const ParamSpec *find(const QString &name);
// The default value as written at the first start (files of the program folder with its path).
QString defaultOf(const ParamSpec &spec);
// Whether the console can use TEXT as the value: a switch or choice one of its words in any
// letter case (as the console reads them), a port or number within its range (decimal, or
// hexadecimal after "$" for whole numbers, as the file has always allowed), a colour a 32-bit
// number. Files and text are always usable.
bool usable(const ParamSpec &spec, const QString &text);
// A TCP port as the port rows take it (1..65535); none for any other text.
std::optional<quint16> portOf(const QString &text);
// The value a number row holds; false when the text is no number.
bool numberOf(const ParamSpec &spec, const QString &text, double &value);
// An angle as the site rows take it, in arcseconds: decimal degrees ("139.69", "-6.5") or the
// degrees form ("139d41'24\"", "-6d57'57.5\""); none for any other text. Range is the caller's.
std::optional<double> angleOf(const QString &text);
// The angle text in the degrees form that every reader of the site takes (" 139d41'24.0\""),
// a text already in that form as it is; an empty text for one that is no angle.
QString degreesForm(const QString &text);

} // namespace param_table
