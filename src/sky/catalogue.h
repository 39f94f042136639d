#pragma once
// The object catalogue file (".lst") as plain records, the 80-column list line in which the
// catalogue and preselect windows show a record, and the lookup of the catalogue file.
//
// Grammar, line by line (CR LF or LF ends, UTF-8):
//   [Messier]                       a section header: the line without its first and last
//                                   character names the section of the lines below it
//   M_42  5h35m17.3s  -5d23'28.0"  Orion Nebula
//                                   an object line: name ("_" stands for a blank), RA text,
//                                   Dec text; separators are runs of blanks and tabs, the words
//                                   after the third are the object's common name
// Objects ahead of the first header belong to the section with the empty name. Blank lines
// (nothing, or only blanks and tabs) are skipped. A line of one word gives that word as the
// Dec text with an empty name and RA; a line of two words gives an empty RA.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <QDateTime>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace catalogue {

// One object of a catalogue file; the texts are kept as read (only "_" in the name became a
// blank). RA and DEC are converted when the object is chosen.
struct Obj {
    QString CAT;  // section the object is listed under, empty before the first header
    QString NAME; // object name
    QString RA;   // right ascension text, hours form
    QString DEC;  // declination text, degrees form
    // The words after the Dec text joined by single blanks, empty when there are none. Only
    // searched: nothing that writes a list writes it back. Its default lets rows be built from
    // the first four texts alone (the computed planets).
    QString common{};
};

using TObject_list = QList<Obj>;

// Widths of the three columns of a list line (name, RA text, Dec text).
constexpr int NAME_WIDTH = 50;
constexpr int RA_WIDTH = 15;
constexpr int DEC_WIDTH = 15;

// A catalogue or list file that cannot be read or written. what() names the file and the
// system's reason.
class EFileError : public std::runtime_error {
public:
    explicit EFileError(const QString &text);
};

// The lines of a text file without their CR LF or LF ends and without a leading byte-order
// mark; the line end after the last line adds no empty line.
QStringList textLines(const QByteArray &CONTENT);

// The word splitter. Drops the first P characters of LN (none when P is 0), then the blanks
// and tabs that follow, and answers the 1-based position of the first blank or tab in what is
// left, or 0 when there is none (also for an empty rest).
int NEXT_WORD(QString &LN, int P);

// True for blanks and tabs, the separators of words.
bool isSeparator(QChar C);

// True for a line that is empty or holds only blanks and tabs.
bool isBlankLine(const QString &LINE);

// The object of an object line, in section CAT.
Obj readObjectLine(const QString &LINE, const QString &CAT);

// Every object of a catalogue file's text, in file order.
TObject_list parseCatalogue(const QStringList &LINES);
// Catalogue and list files are read up to this size (bytes): the largest catalogues people
// use hold a few hundred thousand lines of some 40 characters.
constexpr qint64 MAX_FILE_BYTES = 50 * 1024 * 1024;

// The content of a catalogue or list file, read only when it is a regular file (a FIFO or a
// device would block or fill the memory) of at most LIMIT bytes. Throws EFileError, naming
// the file and why, otherwise.
QByteArray readTextFile(const QString &FILENAME, qint64 LIMIT = MAX_FILE_BYTES);

// Every object of a catalogue file, in file order; throws EFileError when the file cannot be
// read (READ_TEXT_FILE).
TObject_list readCatalogue(const QString &FILENAME);

// A catalogue as the window uses it, read once per file: the objects with what the table and
// the search need of each, worked out when the file is read (off the window thread) so that
// neither a keystroke nor a sort converts a million texts again.
struct IndexedCatalogue {
    TObject_list objects;
    // Positions of the objects in arcseconds, NaN for a text that is no position (the object is
    // listed and refused only when chosen).
    std::vector<double> ra, dec;
    // SECTIONS(objects).
    QStringList sections;
    // The search keys (searchKey) of all names, each followed by a blank (no key holds one),
    // and where each object's key begins; the same for the common names. One text per kind,
    // so that a search is one pass of a string matcher over it.
    QString nameKeys, commonKeys;
    std::vector<qsizetype> nameStart, commonStart;
    // The file it was read from, its size and its time of change; empty for records given as
    // they are (the computed planets).
    QString file;
    qint64 fileSize = -1;
    QDateTime fileModified;
};
using CataloguePtr = std::shared_ptr<const IndexedCatalogue>;

// OBJECTS as an indexed catalogue: with their positions, sections and search keys.
CataloguePtr indexCatalogue(TObject_list objects);

// The catalogue of a file, read and indexed; throws EFileError as READ_CATALOGUE.
CataloguePtr readIndexed(const QString &fileName);

// True when the file of that name is still the one INDEXED was read from: same name, size and
// time of change. Only the file's status is read, never its content.
bool isCurrent(const IndexedCatalogue &indexed, const QString &fileName);

// Positions in the catalogue's objects of what SEARCH finds for TEXT, in SEARCH's order. STOP
// is called now and then; it may throw to end a search that is no longer wanted.
std::vector<int> searchPositions(const IndexedCatalogue &indexed, const QString &text,
                                 const std::function<void()> &stop = {});
// Positions of the objects of the section of that name (exact, case matters), in file order.
std::vector<int> sectionPositions(const IndexedCatalogue &indexed, const QString &section);

// Section names in file order, once per run of consecutive objects of one section: a header
// without objects adds nothing, a name used for two separate runs comes twice.
QStringList sections(const TObject_list &LIST);

// True when the section TYP shows the computed planets: its name is PLANETS in any case.
bool isPlanets(const QString &TYP);

// The objects of section TYP (exact name, case matters), in file order.
TObject_list sectionObjects(const TObject_list &LIST, const QString &TYP);

// The objects that TEXT finds, as the operator types it. Names and common names are compared
// without regard to case and with blanks, tabs and underscores left out, so "m 42", "M42" and
// "m_42" all find "M 42". The hits come in four groups, each in file order across all sections,
// every object once: names equal to TEXT, names that start with it, names that contain it, then
// objects found only by their common name. A TEXT of nothing but blanks and underscores (or
// empty) matches nothing.
TObject_list search(const TObject_list &LIST, const QString &TEXT);

// The list line: each text left-aligned and padded with blanks to its column width (50, 15,
// 15); a longer text is kept whole and pushes the following columns to the right.
QString listLine(const QString &NAME, const QString &RA, const QString &DEC);
// The name column of a list line: the name padded with blanks to 50 characters.
QString nameColumn(const QString &NAME);

// Default of the catalogue file parameter.
inline const QString OBJECT_FILE_DEFAULT = QStringLiteral("objects.lst");

// The catalogue file that the value of Object_File names, or an empty text when there is no
// such file. A bare file name is looked for in the documents folder, then in the program
// folder, then in the current folder; a name with a folder is taken as it is.
QString findObjectFile(const QString &VALUE);

} // namespace catalogue
