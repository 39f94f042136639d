#include "language.h"

#include "safe_file.h"
#include "system_init.h"
#include "text_lines.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTranslator>

namespace language {

TOBJECT_LIST OBJECT_LIST;
QString LOADED_FILE;

namespace {

constexpr int TYPE_CHARS = 80; // a "%" line keeps at most this many characters

// The section named by a "[" line: up to, not including, the first "]"; empty without one.
QString sectionName(const QString &line) {
    const qsizetype close = line.indexOf(QLatin1Char(']'));
    if (close < 0)
        return QString();
    return line.mid(1, close - 1);
}

// "de_DE.UTF-8@euro" -> "de_DE"; "en-GB" -> "en_GB".
QString localeName(const QString &entry) {
    QString name = entry;
    // Both cuts are needed, as an entry may carry just one of the marks: "sr_RS@latin" has no dot,
    // and "C.UTF-8" must shrink to "C" for the test in LOCAL_FILE_NAME.
    for (const QChar cut : {QLatin1Char('.'), QLatin1Char('@')}) {
        const qsizetype at = name.indexOf(cut);
        if (at >= 0)
            name.truncate(at);
    }
    return name.replace(QLatin1Char('-'), QLatin1Char('_')).trimmed();
}

// "mountrix_remote.lng" with "de" -> "mountrix_remote.de.lng".
QString withLanguage(const QString &fileName, const QString &lang) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // Without a dot, or with only a leading one, there is no extension to insert before, so the
    // language goes at the end: "texts" with "de" gives "texts.de".
    if (dot <= 0)
        return fileName + QLatin1Char('.') + lang;
    return fileName.left(dot) + QLatin1Char('.') + lang + fileName.mid(dot);
}

bool exists(const QString &fileName) {
    return QFileInfo::exists(system_init::EXTEND_PATH(fileName));
}

} // namespace

TOBJECT_LIST parseLanguage(const QByteArray &CONTENT) {
    TOBJECT_LIST list;
    QString form;
    QString type;
    for (const QString &line : text_lines::split(CONTENT)) {
        if (line.isEmpty())
            continue;
        if (line.front() == QLatin1Char('[')) {
            form = sectionName(line);
            continue;
        }
        if (line.front() == QLatin1Char('%')) {
            type = line.mid(1, TYPE_CHARS);
            continue;
        }
        TObject_r entry;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals >= 0) {
            entry.NAME = line.left(equals).toUpper();
            entry.CAPTION = line.mid(equals + 1);
        } else {
            entry.CAPTION = line;
        }
        entry.FORM = form.toUpper();
        entry.TYP = type.toUpper();
        list.push_back(std::move(entry));
    }
    return list;
}

namespace {

// The file's entries, with what READ_LANGUAGE says about a file that is there and unfit.
// `named`: the user chose the file, so one that cannot be read is said too; `read` gets what
// the reading found.
TOBJECT_LIST readLanguage(const QString &FILENAME, QString *PROBLEM, bool named,
                          safe_file::TReadResult &read) {
    QByteArray content;
    QString why;
    read = safe_file::readFile(FILENAME, MAX_FILE_BYTES, content, &why);
    if (PROBLEM)
        PROBLEM->clear();
    if (read != safe_file::TReadResult::OK) {
        // A file that is not there or cannot be opened is passed over as it always was; one
        // that is never a language file is named. The naming stays English: the file left
        // unread is the one that would have held the operator's words, so the table is empty.
        const bool unfit = read == safe_file::TReadResult::TooLarge ||
                           read == safe_file::TReadResult::NotRegular ||
                           (named && read == safe_file::TReadResult::UNREADABLE);
        if (PROBLEM && unfit)
            *PROBLEM = QStringLiteral("The language file %1 %2: the windows keep their "
                                      "built-in texts.")
                           .arg(QDir::toNativeSeparators(FILENAME), why);
        return {};
    }
    return parseLanguage(content);
}

} // namespace

TOBJECT_LIST READ_LANGUAGE(const QString &FILENAME, QString *PROBLEM) {
    safe_file::TReadResult read;
    return readLanguage(FILENAME, PROBLEM, false, read);
}

QStringList userLanguages() {
    QStringList languages;
    const QString list = qEnvironmentVariable("LANGUAGE");
    for (const QString &entry : list.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        languages << entry;
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty()) {
            languages << value;
            return languages;
        }
    }
    if (languages.isEmpty())
        languages = QLocale::system().uiLanguages();
    return languages;
}

QString localFileName(const QString &FILE_NAME, const QStringList &LANGUAGES) {
    for (const QString &entry : LANGUAGES) {
        const QString full = localeName(entry);
        if (full.isEmpty() || full == QLatin1String("C") || full == QLatin1String("POSIX"))
            continue;
        const QString base = full.section(QLatin1Char('_'), 0, 0).toLower();
        for (const QString &lang : {full, base})
            if (exists(withLanguage(FILE_NAME, lang)))
                return withLanguage(FILE_NAME, lang);
        if (base == QLatin1String("en"))
            break;
    }
    return FILE_NAME;
}

QString INIT(const QString &FILE_NAME) {
    const QString path = system_init::EXTEND_PATH(localFileName(FILE_NAME, userLanguages()));
    QString problem;
    OBJECT_LIST = READ_LANGUAGE(path, &problem);
    LOADED_FILE = QFileInfo::exists(path) && problem.isEmpty() ? path : QString();
    return problem;
}

QString initChosen(const QString &chosen, const QString &defaultName) {
    const QString name = chosen.trimmed();
    if (name.isEmpty())
        return INIT(defaultName);
    const QString path = system_init::EXTEND_PATH(name);
    // Read first: only a file that is not there "does not exist"; a FIFO or a file in a
    // folder the user cannot enter is named with its own reason.
    safe_file::TReadResult read;
    QString problem;
    TOBJECT_LIST table = readLanguage(path, &problem, true, read);
    if (read == safe_file::TReadResult::MISSING) {
        const QString fallback = INIT(defaultName);
        // Worded by the file the system's language chose, just loaded; when that file is
        // missing too, or unfit, the table is empty and English is the only language left.
        const QString missing =
            GETCAPTION(QStringLiteral("Main_View"), QStringLiteral("Language_missing_msg"),
                       QStringLiteral("The language file %1 (parameter Language) does not "
                                      "exist; the texts follow the system's language."))
                .arg(QDir::toNativeSeparators(path));
        return fallback.isEmpty() ? missing : missing + QStringLiteral("\n\n") + fallback;
    }
    OBJECT_LIST = std::move(table);
    LOADED_FILE = problem.isEmpty() ? path : QString();
    return problem;
}

QString GETCAPTION(const QString &FORM, const QString &NAME, const QString &DEFAULT) {
    const QString form = FORM.toUpper();
    const QString name = NAME.toUpper();
    const TObject_r *found = nullptr;
    // The loop runs on after a match, which is what lets the later of two equal entries win.
    for (const TObject_r &entry : OBJECT_LIST)
        if (entry.NAME == name && entry.FORM == form)
            found = &entry;
    return found ? found->CAPTION : DEFAULT;
}

void SETSTRING(const QString &FORM, const QString &NAME, QString &VALUE) {
    VALUE = GETCAPTION(FORM, NAME, VALUE);
}

void SPLITSTR(std::span<QString> AR, const QString &LINE) {
    const QStringList pieces = LINE.split(QLatin1Char(';'));
    // The text after the last ";" counts only when it is not empty.
    qsizetype count = pieces.size();
    // "Frei;Halt;" splits into three pieces with the last one empty, so two count. An empty LINE
    // gives a single empty piece, so none counts and AR stays untouched.
    if (pieces.last().isEmpty())
        --count;
    for (qsizetype k = 0; k < count && size_t(k) < AR.size(); ++k)
        AR[size_t(k)] = pieces[k];
}

void useQtTranslation(const QString &loadedFile) {
    static QTranslator *current = nullptr;
    // installTranslator takes no ownership, so the static pointer holds the translator until the
    // next call. The old one goes before the new name is examined; a file without a language code
    // thus brings Qt's English back.
    if (current) {
        QCoreApplication::removeTranslator(current);
        delete current;
        current = nullptr;
    }
    // "mountrix_remote.de.lng", "mountrix_remote.de_DE.lng": the language between the dots.
    static const QRegularExpression code(QStringLiteral(R"(\.([a-z]{2,3}(_[A-Z]{2})?)\.lng$)"));
    const QRegularExpressionMatch match = code.match(loadedFile);
    if (!match.hasMatch() || !QCoreApplication::instance())
        return;
    auto *translator = new QTranslator();
    // For "de_DE" Qt shortens the name by itself when there is no exact file, so "qtbase_de" is
    // still found.
    if (!translator->load(QStringLiteral("qtbase_") + match.captured(1),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return;
    }
    QCoreApplication::installTranslator(translator);
    current = translator;
}

} // namespace language
