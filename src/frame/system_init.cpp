#include "system_init.h"

#include "param_values.h"
#include "params.h"
#include "platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <exception>

namespace system_init {

QString CONFIGPATH;
QString CONFIGFILE;
QString DOCPATH;
QStringList START_NOTES;
QString DEFAULT_NAME = QStringLiteral("tele_control.ini");

namespace {

QString ROOTPATH;
std::vector<cmd_param> CMD_PARAMS;

constexpr int MAX_OPTION_LENGTH = 255;
const QString DOC_FOLDER = QStringLiteral("Mountrix");
// The installed program folder relative to the executable's folder (bin/ beside share/).
const QString INSTALLED_DATA = QStringLiteral("../share/mountrix-remote");

QStringList runningArguments() {
    if (!QCoreApplication::instance())
        return {};
    return QCoreApplication::arguments().mid(1);
}

QString withSeparator(QString folder) {
    if (!folder.endsWith(platform::separator()))
        folder += platform::separator();
    return folder;
}

} // namespace

QString GET_EXEPATH() {
    const QString exe = platform::executablePath();
    const int cut = exe.lastIndexOf(platform::separator());
    return cut < 0 ? QString() : programFolderOf(exe.left(cut + 1));
}

QString programFolderOf(const QString &exeFolder) {
    const QString installed =
        QDir::cleanPath(QDir::fromNativeSeparators(exeFolder) + INSTALLED_DATA);
    if (!QFileInfo(installed).isDir())
        return exeFolder;
    return QDir::toNativeSeparators(installed) + platform::separator();
}

QString EXTEND_PATH(const QString &VALUE) {
    if (VALUE.contains(platform::separator()))
        return VALUE;
    return GET_EXEPATH() + VALUE;
}

void GET_CMD_PARAMS(const QStringList &ARGS) {
    CMD_PARAMS.clear();
    for (const QString &arg : ARGS) {
        if (arg.size() < 2 || (arg[0] != u'-' && arg[0] != u'/'))
            continue;
        const QChar letter = arg[1].toLower();
        if (letter == u'd' || letter == u'i' || letter == u'l')
            CMD_PARAMS.push_back({letter, arg.mid(2, MAX_OPTION_LENGTH)});
        // 'c' is accepted and has no effect; other letters are ignored.
    }
}

const QString &rootPath() {
    return ROOTPATH;
}

const std::vector<cmd_param> &cmdParams() {
    return CMD_PARAMS;
}

void GET_CMD_PARAMS() {
    GET_CMD_PARAMS(runningArguments());
}

QString GET_CMD_PARAM(QChar ID, const QString &DEFAULT) {
    for (auto it = CMD_PARAMS.rbegin(); it != CMD_PARAMS.rend(); ++it)
        if (it->ID == ID)
            return it->VALUE;
    return DEFAULT;
}

void GET_CONF(const QStringList &ARGS) {
    GET_CMD_PARAMS(ARGS);
    ROOTPATH = platform::rootPath();
    DOCPATH = platform::documentsFolder();

    // Parameter file: -i<folder>/<name>; the folder part keeps its "/", an empty name means
    // the default name, and a missing folder means the default configuration folder.
    const QString option = GET_CMD_PARAM(u'i', QString());
    const int slash = option.lastIndexOf(u'/');
    QString folder = option.left(slash + 1);
    QString name = option.mid(slash + 1);
    if (name.isEmpty())
        name = params::DEFAULT_INI;
    if (folder.isEmpty()) {
        QString home = platform::homeFolder();
        if (home.isEmpty())
            home = QDir::toNativeSeparators(QDir::homePath());
        folder = withSeparator(home) + DOC_FOLDER;
        QDir().mkpath(folder);
        folder += platform::separator();
    }
    CONFIGFILE = name;
    CONFIGPATH = folder;

    // Documents folder: -d wins over MountrixDoc, which wins over the system's documents
    // folder; the home folder stands in when all of them are empty.
    QString docs = GET_CMD_PARAM(u'd', qEnvironmentVariable("MountrixDoc"));
    if (docs.isEmpty())
        docs = DOCPATH;
    if (docs.isEmpty())
        docs = platform::homeFolder();
    if (docs.isEmpty())
        docs = QDir::toNativeSeparators(QDir::homePath());
    docs = withSeparator(docs);
    if (!docs.endsWith(DOC_FOLDER + platform::separator(), Qt::CaseInsensitive))
        docs += DOC_FOLDER + platform::separator();
    // The whole path: a fresh Linux home may have no documents folder yet.
    QDir().mkpath(docs);
    DOCPATH = docs;
}

void GET_CONF() {
    GET_CONF(runningArguments());
}

namespace {

// Loads the parameter file over DEFAULTS (the table as registered) and replaces the values
// that the console cannot use by their defaults, noting what it did in START_NOTES.
void checkParamFile(const params::PARAM_LIST_T &DEFAULTS) {
    const QString file = CONFIGPATH + CONFIGFILE;
    const params::TLoadNotes loaded = params::LOAD_PARAM(file, QString());
    if (!loaded.putAside.isEmpty())
        START_NOTES << QStringLiteral("The parameter file %1 %2. It was kept as %3, and the "
                                      "default settings are used.")
                           .arg(file, loaded.why, loaded.putAside);
    const param_values::TFindings findings =
        param_values::checkParams(params::PARAM_LIST, DEFAULTS, loaded.lines);
    for (const param_values::TFinding &finding : findings)
        params::SET_PARAM(finding.NAME, finding.used);
    if (!findings.empty())
        START_NOTES << param_values::reportText(findings, file);
}

} // namespace

void INIT(const QStringList &ARGS, const std::function<void()> &PLANETARIUM_SETUP) {
    params::INIT_PARAM();
    params::DEFAULT_INI = DEFAULT_NAME;
    GET_CONF(ARGS);
    START_NOTES.clear();
    const params::PARAM_LIST_T defaults = params::PARAM_LIST;
    std::exception_ptr fileError;
    try {
        const QString recovered = params::recoverParamFile();
        if (!recovered.isEmpty())
            START_NOTES << recovered;
        checkParamFile(defaults);
    } catch (...) {
        // The catalogues and the planetarium do not depend on the parameter file.
        fileError = std::current_exception();
    }
    COPYTODOCPATH(QStringLiteral("objects.lst"));
    COPYTODOCPATH(QStringLiteral("messier.lst"));
    COPYTODOCPATH(QStringLiteral("HCNGC.lst"));
    // planetarium configuration setup
    if (PLANETARIUM_SETUP)
        PLANETARIUM_SETUP();
    if (fileError)
        std::rethrow_exception(fileError);
}

void INIT(const std::function<void()> &PLANETARIUM_SETUP) {
    INIT(runningArguments(), PLANETARIUM_SETUP);
}

void COPYTODOCPATH(const QString &FILENAME) {
    const QString target = DOCPATH + FILENAME;
    if (QFileInfo::exists(target))
        return;
    bool ok = false;
    PCOPYFILE(EXTEND_PATH(FILENAME), target, ok);
}

void PCOPYFILE(const QString &SOURCE, const QString &DESTIN, bool &OK) {
    platform::copyFile(SOURCE, DESTIN);
    OK = false;
}

} // namespace system_init
