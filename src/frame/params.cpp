#include "params.h"

#include "platform.h"
#include "system_init.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace params {

PARAM_LIST_T PARAM_LIST;
int PARAM_LEN = 0;
QString DEFAULT_INI;

namespace {

// At most this many characters of a value are read from the file.
constexpr int MAX_VALUE_CHARS = 128;
const QByteArray LINE_END = "\r\n";

// Removes leading and trailing blanks and control characters (everything up to U+0020).
QByteArray trimBlanks(const QByteArray &text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ')
        ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ')
        --end;
    return text.mid(begin, end - begin);
}

// The file's lines without their CR LF or LF ends; a final line end adds no empty line.
QList<QByteArray> splitLines(const QByteArray &content) {
    QList<QByteArray> lines = content.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray &line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    return lines;
}

QByteArray headerLine(const QString &section) {
    return ('[' + section + ']').toUtf8();
}

// A line break inside a value would start a new line of the file and be read back as an entry
// or header of its own: it is written as a blank.
QByteArray entryLine(const param_t &record) {
    QString value = record.VALUE;
    value.replace(u'\r', u' ').replace(u'\n', u' ');
    return (record.NAME + QStringLiteral(" = ") + value).toUtf8() + LINE_END;
}

void appendSection(QByteArray &out, const QString &section) {
    for (const param_t &record : PARAM_LIST)
        if (record.SECTION == section)
            out += entryLine(record);
}

// Backup name: the file name up to its first "." followed by ".old".
QString backupName(const QString &fileName = system_init::CONFIGFILE) {
    const qsizetype dot = fileName.indexOf(u'.');
    return fileName.left(dot < 0 ? 0 : dot) + QStringLiteral(".old");
}

int findFirst(const QString &name) {
    for (int i = 0; i < int(PARAM_LIST.size()); ++i)
        if (PARAM_LIST[i].NAME.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Parses an integer the way the file's values are written: decimal with an optional sign, or
// hexadecimal after "$" (colours); 0 when the text is no such number or does not fit 32 bits.
int toInt32(const QString &text, bool *converted = nullptr) {
    bool ok = false;
    int result = 0;
    if (text.startsWith(u'$')) {
        const QStringView digits = QStringView(text).mid(1);
        if (!digits.isEmpty() && digits.size() <= 8) {
            const uint value = digits.toUInt(&ok, 16);
            ok = ok && !digits.startsWith(u'+') && !digits.startsWith(u'-');
            result = ok ? static_cast<int>(value) : 0;
        }
    } else {
        const int value = text.toInt(&ok, 10);
        result = ok ? value : 0;
    }
    if (converted)
        *converted = ok;
    return result;
}

} // namespace

void PARAM_REMOTE_ADD(PARAM_LIST_T &table, int &count, const QString &NAME, const QString &VALUE,
                      const QString &SECTION, const QString &POS_VAL, const QString &UNITS,
                      const QString &SOURCE) {
    param_t *record = nullptr;
    for (param_t &candidate : table)
        if (candidate.NAME == NAME) {
            record = &candidate;
            break;
        }
    if (!record) {
        table.emplace_back();
        record = &table.back();
    }
    count = int(table.size());
    record->NAME = NAME;
    record->VALUE = VALUE;
    record->SECTION = SECTION;
    record->POS_VAL = POS_VAL;
    record->UNITS = UNITS;
    record->SOURCE = SOURCE;
    record->MODIFIED = false;
}

void PARAM_ADD(const QString &NAME, const QString &VALUE, const QString &SECTION,
               const QString &POS_VAL, const QString &UNITS) {
    PARAM_REMOTE_ADD(PARAM_LIST, PARAM_LEN, NAME, VALUE, SECTION, POS_VAL, UNITS, QString());
}

namespace {

// Lookups on the periodic cycle are served from the positions found before, by the name as
// the caller spells it. A position is used only while the table has not been rebuilt (same
// storage, same length, no CLEAR_PARAMS since) and still holds that name; otherwise the table
// is searched again, from its end (the last of equal names wins).
struct TLookupCache {
    QHash<QString, int> positions;
    const param_t *storage = nullptr;
    size_t length = 0;
    quint64 generation = 0;
};
TLookupCache lookupCache;
quint64 tableGeneration = 0;

} // namespace

int GET_PARAM_INDEX(const QString &NAME) {
    TLookupCache &cache = lookupCache;
    if (cache.storage != PARAM_LIST.data() || cache.length != PARAM_LIST.size() ||
        cache.generation != tableGeneration) {
        cache.positions.clear();
        cache.storage = PARAM_LIST.data();
        cache.length = PARAM_LIST.size();
        cache.generation = tableGeneration;
    }
    const auto known = cache.positions.constFind(NAME);
    if (known != cache.positions.constEnd() &&
        PARAM_LIST[size_t(*known)].NAME.compare(NAME, Qt::CaseInsensitive) == 0)
        return *known;
    for (int i = int(PARAM_LIST.size()) - 1; i >= 0; --i)
        if (PARAM_LIST[i].NAME.compare(NAME, Qt::CaseInsensitive) == 0) {
            cache.positions.insert(NAME, i);
            return i;
        }
    return -1; // not remembered: a name can be added later
}

QString GET_PARAM(const QString &NAME) {
    const int index = GET_PARAM_INDEX(NAME);
    return index < 0 ? QString() : PARAM_LIST[index].VALUE;
}

int GET_IPARAM(const QString &NAME) {
    return toInt32(GET_PARAM(NAME));
}

bool toIparam(const QString &TEXT, int &VALUE) {
    bool ok = false;
    VALUE = toInt32(TEXT, &ok);
    return ok;
}

bool GET_BPARAM(const QString &NAME) {
    const int index = GET_PARAM_INDEX(NAME);
    if (index < 0)
        return false;
    const param_t &record = PARAM_LIST[index];
    // The file's allowed values are words: "yes" is meant as "Yes".
    return record.VALUE.compare(SPLIT_VALUES(record.POS_VAL, QStringLiteral(";")).first(),
                                Qt::CaseInsensitive) == 0;
}

void SET_PARAM(const QString &NAME, const QString &VALUE, const QString &SECTION) {
    Q_UNUSED(SECTION);
    const int index = findFirst(NAME);
    if (index < 0)
        return;
    param_t &record = PARAM_LIST[index];
    if (record.VALUE != VALUE) {
        record.VALUE = VALUE;
        record.MODIFIED = true;
    }
}

VALUE_LIST SPLIT_VALUES(const QString &STR, const QString &SEP) {
    VALUE_LIST result;
    if (SEP.isEmpty())
        return {STR};
    qsizetype start = 0;
    for (;;) {
        const qsizetype found = STR.indexOf(SEP, start);
        if (found < 0)
            break;
        result.append(STR.mid(start, found - start));
        start = found + SEP.size();
    }
    result.append(STR.mid(start));
    return result;
}

void GET_SECTIONS(SECTION_LIST &list, bool HIDDEN, const PARAM_LIST_T &table) {
    list.fill(QString());
    std::size_t used = 0;
    for (const param_t &record : table) {
        if (std::find(list.begin(), list.end(), record.SECTION) != list.end())
            continue;
        // Room for MAX_SECTIONS + 1 names; further sections are not listed.
        if (used < list.size() && (HIDDEN || !record.SECTION.startsWith(u'-')))
            list[used++] = record.SECTION;
    }
}

namespace {

// Writes the table (one section, or all of it) into the parameter file at path.
void saveTo(const QString &path, const QString &SECTION, const safe_file::FileWriter &WRITER,
            bool keepBackup = true);

// Moves the file at PATH out of the way under a name that no save or backup ever removes, and
// returns that name; throws IO_ERROR when it cannot be moved.
QString putAside(const QString &path, const QString &why) {
    QString aside = path + QStringLiteral(".unreadable");
    for (int n = 1; QFileInfo::exists(aside); ++n)
        aside = path + QStringLiteral(".unreadable") + QString::number(n);
    if (!QDir().rename(path, aside))
        throw IoError(QStringLiteral("The parameter file %1 %2 and could not be moved aside")
                          .arg(path, why)
                          .toStdString());
    return aside;
}

// Puts the file aside and writes the defaults in its place. A save that fails still says
// where the user's file went.
QString replaceByDefaults(const QString &path, const QString &why) {
    const QString aside = putAside(path, why);
    try {
        saveTo(path, QString(), safe_file::FileWriter());
    } catch (const IoError &error) {
        throw IoError(QStringLiteral("%1 (the previous file was kept as %2)")
                          .arg(QString::fromLocal8Bit(error.what()), aside)
                          .toStdString());
    }
    return aside;
}

} // namespace

bool isBinary(const QByteArray &CONTENT) {
    for (const char c : CONTENT) {
        const auto byte = static_cast<unsigned char>(c);
        // tab, line feed, vertical tab, form feed, carriage return, and 0x1A that old editors
        // put at the end of a file
        if (byte < 0x20 && !(byte >= 0x09 && byte <= 0x0D) && byte != 0x1A)
            return true;
    }
    return false;
}

TLoadNotes LOAD_PARAM(const QString &FILENAME, const QString &SECTION) {
    const QString &path = FILENAME;
    TLoadNotes notes;
    notes.lines.assign(PARAM_LIST.size(), 0);
    QByteArray content;
    QString why;
    const safe_file::TReadResult read = safe_file::readFile(path, MAX_FILE_BYTES, content, &why);
    if (read == safe_file::TReadResult::MISSING) {
        saveTo(path, QString(), safe_file::FileWriter());
        return notes;
    }
    bool usable = read == safe_file::TReadResult::OK;
    // Not a text file (damaged, or another file at its place): read as it is it would give
    // nothing, and the next save would replace it without a word.
    if (usable && isBinary(content)) {
        usable = false;
        why = QStringLiteral("is not a text file");
    }
    // A file that is there but cannot be used (unreadable, a FIFO or a device, far too large
    // for a parameter file, binary) may hold the user's settings: it is put aside before the
    // defaults take its place.
    if (!usable) {
        notes.putAside = replaceByDefaults(path, why);
        notes.why = why;
        return notes;
    }

    const QByteArray header = headerLine(SECTION);
    bool inBlock = false;
    int lineNumber = 0;
    for (const QByteArray &line : splitLines(content)) {
        ++lineNumber;
        if (SECTION.isEmpty() || line == header)
            inBlock = true;
        else if (line.startsWith('['))
            inBlock = false;
        if (!inBlock)
            continue;
        const qsizetype eq = line.indexOf('=');
        if (eq < 0)
            continue;
        const QString name = QString::fromUtf8(trimBlanks(line.left(eq)));
        QString raw = QString::fromUtf8(line.mid(eq + 1));
        if (raw.size() > MAX_VALUE_CHARS)
            raw.truncate(raw[MAX_VALUE_CHARS - 1].isHighSurrogate() ? MAX_VALUE_CHARS - 1
                                                                    : MAX_VALUE_CHARS);
        const QString value = QString::fromUtf8(trimBlanks(raw.toUtf8()));
        for (std::size_t i = 0; i < PARAM_LIST.size(); ++i) {
            param_t &record = PARAM_LIST[i];
            if (record.NAME == name && (SECTION.isEmpty() || record.SECTION == SECTION)) {
                record.VALUE = value;
                record.MODIFIED = true;
                notes.lines[i] = lineNumber;
            }
        }
    }
    return notes;
}

namespace {

// Copies CONTENT to OUT with the lines of SECTION replaced by the table's records of that
// section; false when CONTENT has no such section.
bool replaceSection(const QByteArray &content, const QString &SECTION, QByteArray &out) {
    const QByteArray header = headerLine(SECTION);
    bool inBlock = false;
    bool written = false;
    for (const QByteArray &line : splitLines(content)) {
        if (line == header) {
            inBlock = true;
            out += line + LINE_END;
        } else if (line.startsWith('[')) {
            inBlock = false;
        }
        if (inBlock) {
            if (!written)
                appendSection(out, SECTION);
            written = true;
        } else {
            out += line + LINE_END;
        }
    }
    return written;
}

// The parameter file's new content for SAVE_PARAM(SECTION); `path` is the current file.
QByteArray newContent(const QString &path, const QString &SECTION) {
    QByteArray out;
    bool written = false;
    if (!SECTION.isEmpty()) {
        // The current file is the one that becomes the backup: everything outside the
        // rewritten section is carried over from it. One that is there but cannot be read
        // whole would leave only this section: the save is refused and the file kept.
        QByteArray content;
        QString why;
        const safe_file::TReadResult read =
            safe_file::readFile(path, MAX_FILE_BYTES, content, &why);
        if (read != safe_file::TReadResult::OK && read != safe_file::TReadResult::MISSING)
            throw IoError(QStringLiteral("Unable to write the parameter file %1: the file %2, "
                                         "and its other sections would be lost")
                              .arg(path, why)
                              .toStdString());
        written = replaceSection(content, SECTION, out);
    }
    if (!written) {
        if (SECTION.isEmpty()) {
            // Every section is written, also beyond the editor's eleven tabs, so that no
            // record is lost.
            QStringList sections;
            for (const param_t &record : PARAM_LIST)
                if (!record.SECTION.isEmpty() && !sections.contains(record.SECTION))
                    sections.append(record.SECTION);
            for (const QString &section : sections) {
                out += headerLine(section) + LINE_END;
                appendSection(out, section);
            }
        } else {
            out += headerLine(SECTION) + LINE_END;
            appendSection(out, SECTION);
        }
    }
    return out;
}

} // namespace

void SAVE_PARAM(const QString &SECTION, const safe_file::FileWriter &WRITER, bool KEEP_BACKUP) {
    saveTo(system_init::CONFIGPATH + system_init::CONFIGFILE, SECTION, WRITER, KEEP_BACKUP);
}

namespace {

void saveTo(const QString &path, const QString &SECTION, const safe_file::FileWriter &WRITER,
            bool keepBackup) {
    // The backup lies beside the file: its folder as the path names it.
    const QString fileName = QFileInfo(path).fileName();
    const QString backup = path.left(path.size() - fileName.size()) + backupName(fileName);
    const QByteArray out = newContent(path, SECTION);

    // The current file becomes the backup as a copy, taken once the new content is complete
    // on the disk: up to the one rename that follows, the old file stays at the parameter
    // file's name, so there is a complete parameter file at every instant.
    const auto copyToBackup = [&] {
        QFile::remove(backup);
        platform::copyFile(path, backup); // no current file yet: no backup
    };
    QString reason;
    if (!WRITER.save(path, out, &reason,
                     keepBackup ? std::function<void()>(copyToBackup) : nullptr))
        throw IoError(QStringLiteral("Unable to write the parameter file %1: %2")
                          .arg(path, reason)
                          .toStdString());
}

} // namespace

void CREATE_BACKUP() {
    const QString backup = system_init::CONFIGPATH + backupName();
    for (int n = 9; n >= 1; --n) {
        const QString target = backup + QString::number(n);
        const QString source = n == 1 ? backup : backup + QString::number(n - 1);
        QFile::remove(target);
        QFile::rename(source, target);
    }
}

namespace {

// Whether a file left by a save holds a whole parameter file: every complete file ends with
// its last line's line end, a file cut off part-way almost never does.
bool looksComplete(const QFileInfo &info) {
    if (!info.isFile() || info.size() <= 0)
        return false;
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly) || !file.seek(info.size() - 1))
        return false;
    return file.read(1) == "\n";
}

// The temporary files a save leaves beside the parameter file when it is cut short, newest
// first: the file name followed by "." and six letters or digits (safe_file), or by ".tmp"
// (earlier versions).
QFileInfoList saveTemporaries() {
    const QRegularExpression name(QStringLiteral("^%1\\.(tmp|[A-Za-z0-9]{6})$")
                                      .arg(QRegularExpression::escape(system_init::CONFIGFILE)));
    QFileInfoList found;
    const QDir folder(system_init::CONFIGPATH.isEmpty() ? QStringLiteral(".")
                                                        : system_init::CONFIGPATH);
    for (const QFileInfo &info : folder.entryInfoList(QDir::Files | QDir::Hidden, QDir::Time))
        if (name.match(info.fileName()).hasMatch())
            found << info;
    return found;
}

} // namespace

QString recoverParamFile() {
    const QString path = system_init::CONFIGPATH + system_init::CONFIGFILE;
    const QFileInfo target(path);
    if (system_init::CONFIGFILE.isEmpty() || target.exists() || target.isSymLink())
        return QString();
    for (const QFileInfo &temporary : saveTemporaries()) {
        if (looksComplete(temporary) && QFile::rename(temporary.filePath(), path))
            return QStringLiteral("The parameter file %1 was missing, and an interrupted save "
                                  "had left %2: the settings were recovered from it.")
                .arg(path, temporary.filePath());
    }
    const QString backup = system_init::CONFIGPATH + backupName();
    // The backup is a copy of a whole file, taken while the file itself stayed in place.
    QByteArray content;
    QString why;
    const safe_file::TReadResult read = safe_file::readFile(backup, MAX_FILE_BYTES, content, &why);
    if (read == safe_file::TReadResult::TooLarge || read == safe_file::TReadResult::UNREADABLE) {
        // The first save would remove it for the new backup: it is put aside, as an unusable
        // parameter file is.
        return QStringLiteral("The parameter file %1 was missing, and its backup %2 %3: the "
                              "backup was kept as %4, and the default settings are used.")
            .arg(path, backup, why, putAside(backup, why));
    }
    if (read != safe_file::TReadResult::OK || content.isEmpty() ||
        !safe_file::saveFile(path, content))
        return QString();
    return QStringLiteral("The parameter file %1 was missing: the settings were recovered from "
                          "its backup %2. To start with the default settings instead, delete "
                          "the backup as well.")
        .arg(path, backup);
}

void clearParams() {
    ++tableGeneration;
    PARAM_LIST.clear();
    PARAM_LEN = 0;
}

} // namespace params
