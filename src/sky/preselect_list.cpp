#include "preselect_list.h"
#include "frame/safe_file.h"

#include "catalogue.h"
#include "convert.h"
#include "planets.h"

#include <QDir>
#include <QFile>

namespace preselect_list {

namespace {

const QByteArray LINE_END = "\r\n";

QString fileError(const QString &verb, const QString &path, const QString &reason) {
    return QStringLiteral("Cannot %1 the file \"%2\": %3")
        .arg(verb, QDir::toNativeSeparators(path), reason);
}

// The text before position P of the splitter's rest, empty for 0.
QString wordBefore(const QString &rest, int p) {
    return p > 0 ? rest.left(p - 1) : QString();
}

} // namespace

int NEXT_WORD(QString &LN, int P) {
    const int p = catalogue::NEXT_WORD(LN, P);
    if (p == 0 && !LN.isEmpty())
        return int(LN.size()) + 1;
    return p;
}

TEntry readEntry(const QString &LINE) {
    QString rest = LINE;
    TEntry entry;
    int p = NEXT_WORD(rest, 0);
    entry.NAME = wordBefore(rest, p).replace(u'_', u' ');
    p = NEXT_WORD(rest, p);
    entry.RA = wordBefore(rest, p);
    p = NEXT_WORD(rest, p);
    entry.DEC = wordBefore(rest, p);
    return entry;
}

QString writeEntry(const TEntry &ENTRY) {
    const QString name = convert::trim(ENTRY.NAME).replace(u' ', u'_');
    // The RA text in its column; a text that fills the column or runs past it still gets one
    // blank, so that it never runs into the Dec text.
    QString coordinates = ENTRY.RA.leftJustified(catalogue::RA_WIDTH);
    if (!coordinates.isEmpty() && !catalogue::isSeparator(coordinates.back()))
        coordinates += u' ';
    coordinates += ENTRY.DEC;
    return name + u' ' + convert::trim(coordinates);
}

TEntries parsePreselect(const QStringList &LINES) {
    TEntries entries;
    entries.reserve(LINES.size());
    for (const QString &line : LINES)
        entries.append(readEntry(line));
    return entries;
}

QByteArray formatPreselect(const TEntries &ENTRIES) {
    QByteArray out;
    for (const TEntry &entry : ENTRIES)
        out += writeEntry(entry).toUtf8() + LINE_END;
    return out;
}

TEntries readPreselect(const QString &FILENAME) {
    return parsePreselect(catalogue::textLines(catalogue::readTextFile(FILENAME, MAX_FILE_BYTES)));
}

void writePreselect(const QString &FILENAME, const TEntries &ENTRIES) {
    const QByteArray content = formatPreselect(ENTRIES);
    QString reason;
    if (!safe_file::saveFile(FILENAME, content, &reason))
        throw catalogue::EFileError(fileError(QStringLiteral("write"), FILENAME, reason));
}

void createEmpty(const QString &FILENAME) {
    QFile file(FILENAME);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw catalogue::EFileError(
            fileError(QStringLiteral("create"), FILENAME, file.errorString()));
}

bool isPlanetName(const QString &NAME) {
    // Also in the language in use: a list made with "Merkur" follows the planet too.
    const QString upper = planets::NAME_REPLACE(convert::trim(NAME)).toUpper();
    for (const QString &planet : PLANET_NAMES)
        if (upper == planet)
            return true;
    return false;
}

signals_::Tpoint_data target(const TEntry &ENTRY, const QDateTime &WHEN) {
    signals_::Tpoint_data point;
    point.NAME = convert::trim(ENTRY.NAME);
    point.SRC = signals_::SRCPRE;
    QString ra = ENTRY.RA;
    QString dec = ENTRY.DEC;
    if (isPlanetName(point.NAME)) {
        // Computed for the moment of sending; the texts on the entry are not used.
        const QDateTime utc = WHEN.toUTC();
        const double dn =
            planets::DAY_NUMBER(utc.date().year(), utc.date().month(), utc.date().day(),
                                utc.time().hour(), utc.time().minute());
        planets::CALC_PLANET(point.NAME, dn, ra, dec);
    }
    point.RA = convert::HOURTOREAL(ra);
    point.DE = convert::DEGTOREAL(dec);
    return point;
}

} // namespace preselect_list
