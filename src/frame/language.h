#pragma once
// The language file: the captions and texts of the windows in the user's language. The file is
// optional; without it every window keeps its built-in (English) texts. It is read once, at the
// main window's first activation, into OBJECT_LIST; the windows apply it at every activation
// (SETALL and SETMULTI in windows/form_language.h), and code that holds a text in a variable
// translates it with SETSTRING.
//
// Grammar, line by line (UTF-8, CR LF or LF line ends; nothing is trimmed):
//   [Main_View]          the following entries belong to the window "Main_View"
//   %buttons             a type line: remembered in TYP, used by no lookup
//   L_Status=Zustand     an entry: the control's name, "=", its caption (which may hold "=")
//   Control_Status=Frei;Frei gesperrt;Halt      a list of texts separated by ";"
// Section and entry names match without regard to letter case; for two entries of the same
// name the later one wins. A blank before or after "=" belongs to the name or the caption, so
// "L_Status = Zustand" matches no control. A line without "=" is an entry with an empty name.
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <span>
#include <vector>

namespace language {

// One entry of the file.
struct TObject_r {
    QString NAME;    // control or text name, upper-cased
    QString CAPTION; // replacement text, exactly as written
    QString FORM;    // section (a window's name), upper-cased
    QString TYP;     // text of the last "%" line before the entry, upper-cased
};
using TOBJECT_LIST = std::vector<TObject_r>;

// The table in use: empty until INIT, and empty when there is no file.
extern TOBJECT_LIST OBJECT_LIST;
// Full path of the file INIT read; empty when it found none.
extern QString LOADED_FILE;

// The entries of a language file's content (UTF-8, lines ended by CR LF or LF), in file order.
TOBJECT_LIST parseLanguage(const QByteArray &CONTENT);

// The language file is read up to this size (bytes); a real one holds some ten kilobytes.
constexpr qint64 MAX_FILE_BYTES = 1024 * 1024;

// The entries of the file in file order; a file that cannot be opened gives an empty list.
// PROBLEM, when given, gets a message naming a file that is there but is not used because it
// is no regular file (a FIFO, a device) or is larger than MAX_FILE_BYTES; it is emptied
// otherwise (a missing or unreadable file is passed over without a word).
TOBJECT_LIST READ_LANGUAGE(const QString &FILENAME, QString *PROBLEM = nullptr);

// The user's languages, most wanted first, as the environment names them: the list in LANGUAGE
// (separated by ":"), then the first of LC_ALL, LC_MESSAGES and LANG that is set; without any of
// them the system's user-interface languages. Entries look like "de_DE.UTF-8", "de" or "en-GB".
QStringList userLanguages();

// The file to read for FILE_NAME ("mountrix_remote.lng") and the user's LANGUAGES: for each
// language in order, "mountrix_remote.de_DE.lng" and then "mountrix_remote.de.lng" when that file
// exists (EXTEND_PATH: a bare name lies in the program folder). The base file holds the English
// texts, so an English language without a file of its own chooses it, as do "C" and "POSIX"
// locales and a list without any language that has a file.
QString localFileName(const QString &FILE_NAME, const QStringList &LANGUAGES);

// Loads the table from the file for FILE_NAME and the user's languages (LOCAL_FILE_NAME). A
// missing file leaves the table empty, without a message. Returns READ_LANGUAGE's message for
// the caller to show; empty when there is nothing to say.
QString INIT(const QString &FILE_NAME);

// Loads the table as the parameter Language asks: empty follows the user's languages (INIT of
// DEFAULT_NAME); otherwise that file, a bare name in the program folder, a path as it is, so a
// user who edits the English file sees the edit on any desktop. A chosen file that does not
// exist is said, and the user's languages are followed instead.
QString initChosen(const QString &chosen, const QString &defaultName);

// Qt's own words (key names such as "Ctrl" and "Space" in menus) in the language of the
// language file in use ("mountrix_remote.de.lng": German), from Qt's translations when they are
// installed; the English file, or none, leaves Qt's English. Replaces an earlier choice.
void useQtTranslation(const QString &loadedFile);

// The caption of entry NAME in section FORM (both without regard to case; the last such entry
// wins), or DEFAULT when the table has none.
QString GETCAPTION(const QString &FORM, const QString &NAME, const QString &DEFAULT);

// VALUE := its translation through entry NAME of section FORM; unchanged without an entry.
void SETSTRING(const QString &FORM, const QString &NAME, QString &VALUE);

// Splits LINE at ";" into AR from element 0 on: the text before each ";" is the next element
// (possibly empty), the rest after the last ";" only when it is not empty. Elements that receive
// no piece keep their text; pieces beyond AR's size are ignored.
void SPLITSTR(std::span<QString> AR, const QString &LINE);

} // namespace language
