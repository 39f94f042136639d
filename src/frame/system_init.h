#pragma once
// Start-up: the command line, the folders of the parameter file and of the user's documents,
// loading or creating the parameter file, and the first-run copy of the catalogues.
#include <QChar>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace system_init {

// One recognised command-line option: its lower-case letter and the text after it.
struct cmd_param {
    QChar ID;
    QString VALUE;
};

// Folder of the parameter file, ending with the separator.
extern QString CONFIGPATH;
// File name of the parameter file.
extern QString CONFIGFILE;
// The user's documents folder for catalogues and preselect lists, ending with the separator.
extern QString DOCPATH;
// Starting folder of file dialogs that browse the whole computer (set by GET_CONF).
const QString &rootPath();
// The recognised command-line options, in command-line order (set by GET_CMD_PARAMS).
const std::vector<cmd_param> &cmdParams();
// What the last INIT has to tell the operator about the parameter file: that it was recovered
// from what an interrupted save left, that it was put aside, and the values that cannot be
// used (each replaced by its default). Empty when all is well.
extern QStringList START_NOTES;
// The start-up module's default parameter file name; the main window sets the console's own
// name before it calls INIT.
extern QString DEFAULT_NAME;

// The program folder, ending with the separator: the executable's folder, or the installed
// data folder beside it (see programFolderOf). Empty when the path has no separator.
QString GET_EXEPATH();
// The program folder for an executable in exeFolder (ending with the separator): an installed
// console keeps its files in ../share/mountrix-remote/ relative to its bin/ folder, a console in
// the build tree (or copied elsewhere with its files) keeps them next to itself.
QString programFolderOf(const QString &exeFolder);
// A bare file name is looked up in the program folder; a name with a separator is unchanged.
QString EXTEND_PATH(const QString &VALUE);

// Parses the command-line arguments (without the program path) into CMD_PARAMS, replacing
// what an earlier call found.
void GET_CMD_PARAMS(const QStringList &ARGS);
// Same, for the running application's own arguments.
void GET_CMD_PARAMS();
// Value of the last option with this letter, or DEFAULT.
QString GET_CMD_PARAM(QChar ID, const QString &DEFAULT);

// Resolves the command line and the folders.
void GET_CONF(const QStringList &ARGS);
void GET_CONF();

// The start-up sequence. PLANETARIUM_SETUP, when set, is its last step: the caller hands in
// the planetarium's configuration setup (stellarium_setup::SETUP_STELARIUM), which belongs to
// the links. An input/output error of the parameter file is thrown after the remaining steps
// have run, so the console still starts with its defaults. Values of the file that the console
// cannot use are replaced by their defaults and listed in START_NOTES.
void INIT(const QStringList &ARGS, const std::function<void()> &PLANETARIUM_SETUP = {});
void INIT(const std::function<void()> &PLANETARIUM_SETUP = {});

// Copies a file from the program folder into the documents folder unless the user has one.
void COPYTODOCPATH(const QString &FILENAME);
// Copies SOURCE over DESTIN; OK always comes back false (callers never look at it).
void PCOPYFILE(const QString &SOURCE, const QString &DESTIN, bool &OK);

} // namespace system_init
