#pragma once
// The controller's parameter set as a file of its own: the backup an observatory keeps of the
// settings that set up its mount, compared with the controller's set and restored from.
//
// The file is plain UTF-8 text, one entry a line, so that it reads and diffs well:
//
//   # Mountrix Remote: controller parameter set
//   [Limits]
//   Sun_Check = True
//   Sun_Limit = 15
//
// Values stand in the controller's own words, as it sent them ("True", not the "Yes" the
// editor shows), without quoting or escapes: the text after " = " up to the line end is the
// value. Written with CR LF line ends; read with CR LF or LF. A line "[Name]" starts a section
// ("[]" goes back to no section), "#" or ";" starts a comment, blank lines are passed over.
// Names are unique in a controller's set and are matched without regard to letter case, as
// controllers match them; sections only group the lines and play no part in matching.
//
// Plain functions on bytes and tables: the windows and the script both build on them.
#include "frame/params.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace param_set_file {

// Largest file read, in bytes (a controller's set is a few kilobytes).
constexpr qint64 MAX_FILE_BYTES = 1024 * 1024;

// One entry of a file.
struct Record {
    QString section;
    QString name;
    QString value; // the controller's words
    int line = 0;  // line of the file, from 1
};

// What a file holds. A line that is neither a section, an entry nor a comment, an entry without
// a name, a name given twice and a line the controller's text protocol could not carry
// unchanged (not UTF-8, a control character such as a zero or a lone carriage return, a value
// longer than ctrl_protocol::MAX_PARAM_VALUE_CHARS) are problems, each "line N: what is wrong";
// records holds the entries that could be read all the same. A file without any entry (empty,
// or comments only) has the one problem NO_ENTRY. A file with a problem is no set to send.
inline const QString NO_ENTRY = QStringLiteral("it holds no \"name = value\" entry");
struct Contents {
    QList<Record> records;
    QStringList problems;
};

// The file for the controller's set, entries in the set's order.
QByteArray write(const params::PARAM_LIST_T &set);
Contents parse(const QByteArray &bytes);

// The value of an entry in the controller's words: the editor's "Yes" and "No" of a two-valued
// setting go back through the entry's source list ("True" and "False"); others unchanged.
QString controllerWords(const params::param_t &entry);
// A file value in the form the editor holds for this entry, as if the controller had sent it:
// one of the controller's two words of a two-valued setting, in any letter case, becomes what
// the console makes of that word ("True" is "Yes", "On" stays "On"); others unchanged.
QString editorValue(const params::param_t &entry, const QString &fileValue);

// An entry known to both whose values differ.
struct Difference {
    int index = 0;    // entry of the set
    QString current;  // the set's value, in the controller's words
    QString fromFile; // the file's value, in the controller's words
    QString section;  // the entry's section in the set
    QString name;     // as the set spells it
};

// How a set and a file differ.
struct Comparison {
    QList<Difference> differing;
    QList<int> notInFile;  // entries of the set that the file does not name
    QList<Record> unknown; // entries of the file that the set does not have
    bool same() const { return differing.isEmpty() && notInFile.isEmpty() && unknown.isEmpty(); }
};
Comparison compare(const params::PARAM_LIST_T &set, const QList<Record> &file);

// Puts the file's value of every differing entry into the set, in the editor's form, and marks
// it MODIFIED, so that the parameter sender sends exactly these. Returns how many.
int apply(params::PARAM_LIST_T &set, const Comparison &comparison);

// The differing entries of `sent` whose value `now` (the set fetched again) does not hold:
// the values the controller did not take. An entry that `now` lacks counts as not taken.
QList<Difference> notTaken(const params::PARAM_LIST_T &now, const Comparison &sent);

} // namespace param_set_file
