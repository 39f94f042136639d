#pragma once
// The observing list (preselect list): its entries as plain records, the preselect file
// (".psl") they are loaded from and saved to, and the position an entry is sent with.
//
// File grammar: one entry per line, no headers (a line starting with "[" is an entry too).
// A line holds the name (blanks written as "_"), the RA text and the Dec text, separated by
// runs of blanks or tabs; the rest of the line is ignored, missing words are empty, and an
// empty line is an entry whose three texts are empty. Lines end with CR LF.
#include "frame/signals.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>

namespace preselect_list {

// One entry of the list: the three texts as they were typed, chosen or loaded. The window
// shows an entry as the list line of these texts.
struct TEntry {
    QString NAME;
    QString RA;
    QString DEC;
    bool operator==(const TEntry &) const = default;
};

using TEntries = QList<TEntry>;

// The word splitter of preselect lines: the catalogue splitter, except that a last word with
// no separator after it runs to the end of the line and is consumed (an empty rest still
// answers 0).
int NEXT_WORD(QString &LN, int P);

// The entry of one file line.
TEntry readEntry(const QString &LINE);
// The file line of one entry: the name without blanks at both ends and with "_" for every
// blank left in it, one blank, then the RA text and the Dec text (without blanks at both
// ends) in their columns.
QString writeEntry(const TEntry &ENTRY);

TEntries parsePreselect(const QStringList &LINES);
// The whole file: one line per entry, each ended by CR LF.
QByteArray formatPreselect(const TEntries &ENTRIES);

// Preselect files are read up to this size (bytes), some 6,000 entries: the window redraws
// every entry at each change and each minute, at about 2 µs an entry, and 20 ms is as long as
// the window thread may be held. A night's list holds a few dozen.
constexpr qint64 MAX_FILE_BYTES = 256 * 1024;

// Reads a preselect file, as catalogue::READ_TEXT_FILE reads it (a regular file of at most
// MAX_FILE_BYTES); throws catalogue::EFileError when it cannot be read.
TEntries readPreselect(const QString &FILENAME);
// Writes the whole list to FILENAME. The new content is complete on disk before it replaces
// the old file, so a failed save leaves the old file as it was. Throws catalogue::EFileError.
void writePreselect(const QString &FILENAME, const TEntries &ENTRIES);
// Creates FILENAME as an empty file; throws catalogue::EFileError when that fails.
void createEmpty(const QString &FILENAME);

// Names of solar-system bodies whose position is computed when an entry is sent.
inline const std::array<QString, 10> PLANET_NAMES = {
    QStringLiteral("SUN"),     QStringLiteral("MERCURY"), QStringLiteral("VENUS"),
    QStringLiteral("EARTH"),   QStringLiteral("MARS"),    QStringLiteral("SATURN"),
    QStringLiteral("JUPITER"), QStringLiteral("NEPTUNE"), QStringLiteral("URANUS"),
    QStringLiteral("PLUTO")};

// True when NAME, without blanks at both ends, is one of PLANET_NAMES in any case, or a
// planet's name in the language in use (planets::NAME_REPLACE).
bool isPlanetName(const QString &NAME);

// The position ENTRY is sent with at the moment WHEN (UTC; seconds are not used): NAME is the
// entry's name without blanks at both ends; a planet's position is computed for WHEN, any
// other entry's texts are converted. SRC is SRCPRE. Throws convert::EConvertError for a text
// that is no position, and planets::EInOutError when a planet's elements cannot be read.
signals_::Tpoint_data target(const TEntry &ENTRY, const QDateTime &WHEN);

} // namespace preselect_list
