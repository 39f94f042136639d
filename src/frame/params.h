#pragma once
// The parameter store: named text values grouped in sections, the console's own table and
// the controller's parameter set alike, and the parameter file that holds the console's own.
#include "safe_file.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <stdexcept>
#include <vector>

namespace params {

enum VTYPE_T { STR_T = 0, INT_T = 1, FLOAT_T = 2 };

struct param_t {
    QString NAME;
    QString VALUE;
    // Allowed values separated by ";". The first one is "true" for GET_BPARAM, in any letter
    // case: "yes" reads as "Yes" of "Yes;No".
    QString POS_VAL;
    QString SECTION; // a leading "-" marks a hidden section
    VTYPE_T VTYPE = STR_T;
    bool MODIFIED = false;
    QString UNITS;
    QString SOURCE; // controller's words for false;true of a two-valued setting
};

// Growable table in order of first addition; its count is kept beside it by the adder.
using PARAM_LIST_T = std::vector<param_t>;
using VALUE_LIST = QStringList;

constexpr int MAX_SECTIONS = 10;
using SECTION_LIST = std::array<QString, MAX_SECTIONS + 1>;

// The console's own table.
extern PARAM_LIST_T PARAM_LIST;
extern int PARAM_LEN;
extern QString DEFAULT_INI;

void PARAM_REMOTE_ADD(PARAM_LIST_T &table, int &count, const QString &NAME, const QString &VALUE,
                      const QString &SECTION, const QString &POS_VAL, const QString &UNITS,
                      const QString &SOURCE);
void PARAM_ADD(const QString &NAME, const QString &VALUE, const QString &SECTION,
               const QString &POS_VAL, const QString &UNITS);
int GET_PARAM_INDEX(const QString &NAME);
QString GET_PARAM(const QString &NAME);
int GET_IPARAM(const QString &NAME);
// The integer GET_IPARAM reads from a value: decimal with an optional sign, or hexadecimal
// after "$" (colours); false and 0 when the text is no such number or does not fit 32 bits.
bool toIparam(const QString &TEXT, int &VALUE);
bool GET_BPARAM(const QString &NAME);
void SET_PARAM(const QString &NAME, const QString &VALUE, const QString &SECTION = QString());
VALUE_LIST SPLIT_VALUES(const QString &STR, const QString &SEP);
void GET_SECTIONS(SECTION_LIST &list, bool HIDDEN, const PARAM_LIST_T &table);

// The parameter file is read up to this size (bytes). A real one holds a few kilobytes; a
// larger file is no parameter file, and is put aside like an unreadable one.
constexpr qint64 MAX_FILE_BYTES = 1024 * 1024;

// The input/output error of the parameter file.
class IoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What loading the parameter file found besides the values.
struct TLoadNotes {
    // Per record of PARAM_LIST: the line of the file (from 1) whose value the record holds;
    // 0 when no line of the file set it.
    std::vector<int> lines;
    // Where a file that could not be read, or that is no text file at all, was put aside
    // before the defaults took its place; empty when the file was read.
    QString putAside;
    // Why it was put aside, to follow the file's name: "is not a text file", "is larger than
    // 1 MB", "is not a regular file", "cannot be read (Permission denied)".
    QString why;
};

// LOAD_PARAM reads the parameter file FILENAME (and writes the defaults there when there is
// none). SAVE_PARAM throws IO_ERROR (a std::runtime_error) when the file cannot be written, or
// when a section save finds a current file that it cannot read whole (the other sections would
// be lost: the file is left as it is); it writes CONFIGPATH + CONFIGFILE of the start-up module. A
// save goes through WRITER (safe_file): the new content is written and synced completely beside the
// parameter file, the current file is copied to the ".old" backup, and one rename puts the new
// file in place. A failed save leaves the current file as it was. A save made of several
// section saves keeps the backup at its first one only (KEEP_BACKUP false for the others):
// the ".old" backup then holds the file from before the whole save, not a half-saved one.
TLoadNotes LOAD_PARAM(const QString &FILENAME, const QString &SECTION);
void SAVE_PARAM(const QString &SECTION,
                const safe_file::FileWriter &WRITER = safe_file::FileWriter(),
                bool KEEP_BACKUP = true);
void CREATE_BACKUP();

// A start that finds no parameter file but what an interrupted save left beside it takes the
// settings from there instead of the defaults: from the newest temporary file of a save that
// holds a whole file (it is renamed into place), else from the ".old" backup (copied). Returns
// the message that says so, naming both files; empty when the file is there or nothing was
// left to recover from. A backup that cannot be read whole (larger than MAX_FILE_BYTES,
// unreadable) is put aside as ".unreadable", with a message, before a save could remove it. Earlier
// versions renamed the file to its backup before the new one was in place, so a crash between the
// two left no parameter file at all.
QString recoverParamFile();

// True when bytes cannot be a parameter file: control characters that no text editor writes
// (NUL, as in UTF-16 or binary data, and the other C0 codes apart from tab, line and page
// breaks and the old end-of-file mark).
bool isBinary(const QByteArray &CONTENT);

// Registers the 32 defaults (the default parameter set).
void INIT_PARAM();

// Empties the console's table (tests and a fresh start only).
void clearParams();

} // namespace params
