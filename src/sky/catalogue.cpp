#include "catalogue.h"

#include "frame/platform.h"
#include "frame/safe_file.h"
#include "frame/system_init.h"
#include "frame/text_lines.h"
#include "sky/convert.h"

#include <QDir>
#include <QFileInfo>
#include <QStringMatcher>

#include <algorithm>

namespace catalogue {

EFileError::EFileError(const QString &text)
    : std::runtime_error(text.toLocal8Bit().toStdString()) {}

QStringList textLines(const QByteArray &CONTENT) {
    // The content is converted as a whole: converted line by line, every line's leading
    // U+FEFF would be taken for a byte-order mark and dropped.
    return text_lines::split(CONTENT);
}

bool isSeparator(QChar C) {
    return C == u' ' || C == u'\t';
}

bool isBlankLine(const QString &LINE) {
    for (const QChar c : LINE)
        if (!isSeparator(c))
            return false;
    return true;
}

int NEXT_WORD(QString &LN, int P) {
    if (P > 0)
        LN.remove(0, P);
    qsizetype skip = 0;
    while (skip < LN.size() && isSeparator(LN.at(skip)))
        ++skip;
    LN.remove(0, skip);
    for (qsizetype i = 0; i < LN.size(); ++i)
        if (isSeparator(LN.at(i)))
            return int(i) + 1;
    return 0;
}

Obj readObjectLine(const QString &LINE, const QString &CAT) {
    // Three calls of the splitter; a last word without a separator after it is not consumed,
    // so it is read again by the next call (and becomes the Dec text at the third).
    QString rest = LINE;
    Obj o;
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
        if (!o.common.isEmpty())
            o.common += u' ';
        o.common += word;
    }
    return o;
}

TObject_list parseCatalogue(const QStringList &LINES) {
    TObject_list list;
    list.reserve(LINES.size());
    QString section;
    for (const QString &line : LINES) {
        if (line.startsWith(u'[')) {
            // Without its first and its last character, whatever that is; not trimmed.
            section = line.mid(1, line.size() - 2);
            continue;
        }
        if (isBlankLine(line))
            continue;
        list.append(readObjectLine(line, section));
    }
    return list;
}

QByteArray readTextFile(const QString &FILENAME, qint64 LIMIT) {
    QByteArray content;
    QString why;
    switch (safe_file::readFile(FILENAME, LIMIT, content, &why)) {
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

TObject_list readCatalogue(const QString &FILENAME) {
    return parseCatalogue(textLines(readTextFile(FILENAME)));
}

QStringList sections(const TObject_list &LIST) {
    QStringList sections;
    for (qsizetype i = 0; i < LIST.size(); ++i)
        if (i == 0 || LIST.at(i).CAT != LIST.at(i - 1).CAT)
            sections.append(LIST.at(i).CAT);
    return sections;
}

bool isPlanets(const QString &TYP) {
    return TYP.toUpper() == QStringLiteral("PLANETS");
}

TObject_list sectionObjects(const TObject_list &LIST, const QString &TYP) {
    TObject_list shown;
    for (const Obj &o : LIST)
        if (o.CAT == TYP)
            shown.append(o);
    return shown;
}

namespace {

// What a search compares: text without blanks, tabs and underscores, case-folded, appended to
// keys. fold is scratch storage reused from one object to the next.
void appendSearchKey(QStringView text, QString &fold, QString &keys) {
    fold.resize(0);
    for (const QChar c : text)
        if (c != u'_' && !isSeparator(c))
            fold += c;
    fold = std::move(fold).toCaseFolded();
    keys += fold;
}

// The name and common-name keys of the catalogue's objects (IndexedCatalogue).
void buildKeys(IndexedCatalogue &indexed) {
    const qsizetype n = indexed.objects.size();
    indexed.nameStart.reserve(size_t(n) + 1);
    indexed.commonStart.reserve(size_t(n) + 1);
    QString fold;
    for (const Obj &o : indexed.objects) {
        indexed.nameStart.push_back(indexed.nameKeys.size());
        appendSearchKey(o.NAME, fold, indexed.nameKeys);
        indexed.nameKeys += u' ';
        indexed.commonStart.push_back(indexed.commonKeys.size());
        appendSearchKey(o.common, fold, indexed.commonKeys);
        indexed.commonKeys += u' ';
    }
    indexed.nameStart.push_back(indexed.nameKeys.size());
    indexed.commonStart.push_back(indexed.commonKeys.size());
}

// A position text in arcseconds; NaN for a text that is no position.
template <typename Parse> double parsed(Parse parse, const QString &text) {
    try {
        return parse(text);
    } catch (...) {
        return qQNaN();
    }
}

// Objects searched between two calls of the stop check.
constexpr qsizetype SEARCH_BLOCK = 1 << 15;

// Marks in group, for the objects without a group yet, those whose key in keys (beginning at
// start) holds needle: equal for a key equal to it, prefix for one starting with it, contains
// otherwise. A key holds no blank and the needle neither, so a hit never spans two keys.
void markHits(const QString &keys, const std::vector<qsizetype> &start, const QString &needle,
              std::vector<qint8> &group, qint8 equal, qint8 prefix, qint8 contains,
              const std::function<void()> &stop) {
    const QStringMatcher matcher(needle);
    const qsizetype n = qsizetype(group.size());
    for (qsizetype first = 0; first < n; first += SEARCH_BLOCK) {
        if (stop)
            stop();
        const qsizetype last = qMin(n, first + SEARCH_BLOCK);
        const QStringView block = QStringView(keys).sliced(
            start[size_t(first)], start[size_t(last)] - start[size_t(first)]);
        qsizetype from = 0;
        qsizetype at;
        while ((at = matcher.indexIn(block, from)) >= 0) {
            const qsizetype where = start[size_t(first)] + at;
            // The object whose key holds the hit: the last one that begins at or before it.
            const auto next =
                std::upper_bound(start.begin() + first, start.begin() + last + 1, where);
            const size_t i = size_t(next - start.begin()) - 1;
            const qsizetype keyLength = start[i + 1] - 1 - start[i];
            if (group[i] < 0)
                group[i] = where > start[i]             ? contains
                           : keyLength == needle.size() ? equal
                                                        : prefix;
            from = start[i + 1] - start[size_t(first)];
        }
    }
}

} // namespace

CataloguePtr indexCatalogue(TObject_list objects) {
    auto catalogue = std::make_shared<IndexedCatalogue>();
    catalogue->objects = std::move(objects);
    catalogue->ra.reserve(size_t(catalogue->objects.size()));
    catalogue->dec.reserve(size_t(catalogue->objects.size()));
    for (const Obj &o : catalogue->objects) {
        catalogue->ra.push_back(parsed(convert::HOURTOREAL, o.RA));
        catalogue->dec.push_back(parsed(convert::DEGTOREAL, o.DEC));
    }
    catalogue->sections = sections(catalogue->objects);
    buildKeys(*catalogue);
    return catalogue;
}

CataloguePtr readIndexed(const QString &fileName) {
    // The status before the content: a file changed while it is read is read again next time.
    const QFileInfo status(fileName);
    const qint64 size = status.size();
    const QDateTime modified = status.lastModified();
    TObject_list objects = readCatalogue(fileName);
    auto catalogue = std::const_pointer_cast<IndexedCatalogue>(indexCatalogue(std::move(objects)));
    catalogue->file = status.absoluteFilePath();
    catalogue->fileSize = size;
    catalogue->fileModified = modified;
    return catalogue;
}

bool isCurrent(const IndexedCatalogue &indexed, const QString &fileName) {
    const QFileInfo status(fileName);
    return !indexed.file.isEmpty() && status.absoluteFilePath() == indexed.file &&
           status.isFile() && status.size() == indexed.fileSize &&
           status.lastModified() == indexed.fileModified;
}

std::vector<int> searchPositions(const IndexedCatalogue &indexed, const QString &text,
                                 const std::function<void()> &stop) {
    QString needle, fold;
    appendSearchKey(text, fold, needle);
    if (needle.isEmpty())
        return {};
    // The group of each object: equal name, name prefix, name contains, common name only.
    std::vector<qint8> group(size_t(indexed.objects.size()), -1);
    markHits(indexed.nameKeys, indexed.nameStart, needle, group, 0, 1, 2, stop);
    markHits(indexed.commonKeys, indexed.commonStart, needle, group, 3, 3, 3, stop);
    std::vector<int> found;
    for (qint8 g = 0; g < 4; ++g)
        for (size_t i = 0; i < group.size(); ++i)
            if (group[i] == g)
                found.push_back(int(i));
    return found;
}

std::vector<int> sectionPositions(const IndexedCatalogue &indexed, const QString &section) {
    std::vector<int> shown;
    for (qsizetype i = 0; i < indexed.objects.size(); ++i)
        if (indexed.objects.at(i).CAT == section)
            shown.push_back(int(i));
    return shown;
}

TObject_list search(const TObject_list &LIST, const QString &TEXT) {
    IndexedCatalogue catalogue;
    catalogue.objects = LIST;
    buildKeys(catalogue);
    TObject_list found;
    for (const int i : searchPositions(catalogue, TEXT))
        found.append(LIST.at(i));
    return found;
}

QString listLine(const QString &NAME, const QString &RA, const QString &DEC) {
    return NAME.leftJustified(NAME_WIDTH) + RA.leftJustified(RA_WIDTH) +
           DEC.leftJustified(DEC_WIDTH);
}

QString nameColumn(const QString &NAME) {
    return NAME.leftJustified(NAME_WIDTH);
}

QString findObjectFile(const QString &VALUE) {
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
