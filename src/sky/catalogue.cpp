#include "catalogue.h"

#include "frame/platform.h"
#include "frame/safe_file.h"
#include "frame/system_init.h"
#include "frame/text_lines.h"

#include <QDir>
#include <QFileInfo>

namespace catalogue {

EFileError::EFileError(const QString &text)
    : std::runtime_error(text.toLocal8Bit().toStdString()) {}

QStringList TEXT_LINES(const QByteArray &CONTENT) {
    // The content is converted as a whole: converted line by line, every line's leading
    // U+FEFF would be taken for a byte-order mark and dropped.
    return text_lines::SPLIT(CONTENT);
}

bool IS_SEPARATOR(QChar C) {
    return C == u' ' || C == u'\t';
}

bool IS_BLANK_LINE(const QString &LINE) {
    for (const QChar c : LINE)
        if (!IS_SEPARATOR(c))
            return false;
    return true;
}

int NEXT_WORD(QString &LN, int P) {
    if (P > 0)
        LN.remove(0, P);
    qsizetype skip = 0;
    while (skip < LN.size() && IS_SEPARATOR(LN.at(skip)))
        ++skip;
    LN.remove(0, skip);
    for (qsizetype i = 0; i < LN.size(); ++i)
        if (IS_SEPARATOR(LN.at(i)))
            return int(i) + 1;
    return 0;
}

obj READ_OBJECT_LINE(const QString &LINE, const QString &CAT) {
    // Three calls of the splitter; a last word without a separator after it is not consumed,
    // so it is read again by the next call (and becomes the Dec text at the third).
    QString rest = LINE;
    obj o;
    o.CAT = CAT;
    int p = NEXT_WORD(rest, 0);
    o.NAME = p > 0 ? rest.left(p - 1) : QString();
    p = NEXT_WORD(rest, p);
    o.RA = p > 0 ? rest.left(p - 1) : QString();
    p = NEXT_WORD(rest, p);
    o.DEC = p > 0 ? rest.left(p - 1) : rest;
    o.NAME.replace(u'_', u' ');
    // The common name: every further word, the separators between them made single blanks.
    while (p > 0) {
        p = NEXT_WORD(rest, p);
        const QString word = p > 0 ? rest.left(p - 1) : rest;
        if (word.isEmpty())
            break;
        if (!o.COMMON.isEmpty())
            o.COMMON += u' ';
        o.COMMON += word;
    }
    return o;
}

TObject_list PARSE_CATALOGUE(const QStringList &LINES) {
    TObject_list list;
    list.reserve(LINES.size());
    QString section;
    for (const QString &line : LINES) {
        if (line.startsWith(u'[')) {
            // Without its first and its last character, whatever that is; not trimmed.
            section = line.mid(1, line.size() - 2);
            continue;
        }
        if (IS_BLANK_LINE(line))
            continue;
        list.append(READ_OBJECT_LINE(line, section));
    }
    return list;
}

QByteArray READ_TEXT_FILE(const QString &FILENAME) {
    QByteArray content;
    QString why;
    switch (safe_file::readFile(FILENAME, MAX_FILE_BYTES, content, &why)) {
    case safe_file::TReadResult::OK:
        return content;
    case safe_file::TReadResult::MISSING:
        why = QStringLiteral("does not exist");
        break;
    default:
        break;
    }
    throw EFileError(QStringLiteral("Cannot read the file \"%1\": it %2")
                         .arg(QDir::toNativeSeparators(FILENAME), why));
}

TObject_list READ_CATALOGUE(const QString &FILENAME) {
    return PARSE_CATALOGUE(TEXT_LINES(READ_TEXT_FILE(FILENAME)));
}

QStringList SECTIONS(const TObject_list &LIST) {
    QStringList sections;
    for (qsizetype i = 0; i < LIST.size(); ++i)
        if (i == 0 || LIST.at(i).CAT != LIST.at(i - 1).CAT)
            sections.append(LIST.at(i).CAT);
    return sections;
}

bool IS_PLANETS(const QString &TYP) {
    return TYP.toUpper() == QStringLiteral("PLANETS");
}

TObject_list SECTION_OBJECTS(const TObject_list &LIST, const QString &TYP) {
    TObject_list shown;
    for (const obj &o : LIST)
        if (o.CAT == TYP)
            shown.append(o);
    return shown;
}

namespace {

// What a search compares: TEXT without blanks, tabs and underscores, case-folded, written into
// KEY. KEY's storage is reused and folded in place, so that a search allocates no key per object.
void searchKey(QStringView TEXT, QString &KEY) {
    KEY.resize(0);
    for (const QChar c : TEXT)
        if (c != u'_' && !IS_SEPARATOR(c))
            KEY += c;
    KEY = std::move(KEY).toCaseFolded();
}

} // namespace

TObject_list SEARCH(const TObject_list &LIST, const QString &TEXT) {
    QString needle;
    searchKey(TEXT, needle);
    if (needle.isEmpty())
        return {};
    // Positions in LIST by group: equal name, name prefix, name contains, common name only.
    QList<qsizetype> groups[4];
    QString key;
    for (qsizetype i = 0; i < LIST.size(); ++i) {
        const obj &o = LIST.at(i);
        searchKey(o.NAME, key);
        int group = -1;
        if (key == needle)
            group = 0;
        else if (key.startsWith(needle))
            group = 1;
        else if (key.contains(needle))
            group = 2;
        else if (!o.COMMON.isEmpty()) {
            searchKey(o.COMMON, key);
            if (key.contains(needle))
                group = 3;
        }
        if (group >= 0)
            groups[group].append(i);
    }
    TObject_list found;
    found.reserve(groups[0].size() + groups[1].size() + groups[2].size() + groups[3].size());
    for (const QList<qsizetype> &group : groups)
        for (const qsizetype i : group)
            found.append(LIST.at(i));
    return found;
}

QString LIST_LINE(const QString &NAME, const QString &RA, const QString &DEC) {
    return NAME.leftJustified(NAME_WIDTH) + RA.leftJustified(RA_WIDTH) +
           DEC.leftJustified(DEC_WIDTH);
}

QString NAME_COLUMN(const QString &NAME) {
    return NAME.leftJustified(NAME_WIDTH);
}

QString FIND_OBJECT_FILE(const QString &VALUE) {
    if (VALUE.isEmpty())
        return QString();
    if (VALUE.contains(platform::separator()) || VALUE.contains(u'/'))
        return QFileInfo(VALUE).isFile() ? VALUE : QString();
    // A program started from a desktop menu has no meaningful current folder: the user's own
    // copy in the documents folder comes first, then the one shipped beside the program.
    const QStringList candidates = {system_init::DOCPATH + VALUE, system_init::EXTEND_PATH(VALUE),
                                    QDir::current().absoluteFilePath(VALUE)};
    for (const QString &path : candidates)
        if (QFileInfo(path).isFile())
            return path;
    return QString();
}

} // namespace catalogue
