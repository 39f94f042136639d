/*
 * Turns a table of controller settings into a text file and back, and works out where the two
 * differ. Table values are in the editor's form ("Yes" and "No" for two-valued settings) while
 * files hold the controller's words, so controllerWords and editorValue translate between them. A
 * restore runs parse, then compare, then apply on the same table; once the set has been fetched
 * again, notTaken checks it against the same Comparison. Nothing is kept between calls, and apply
 * is the one function that changes a table given to it.
 */
#include "param_set_file.h"

#include "frame/text_lines.h"
#include "links/ctrl_protocol.h"
#include "sky/convert.h"

#include <QHash>
#include <QUtf8StringView>

#include <algorithm>

namespace param_set_file {

namespace {

const QString HEADER = QStringLiteral("# Mountrix Remote: controller parameter set");

// A control character inside a name or value (a line end or a zero would cut the line) is
// written as a blank: the file could not be read back with it.
QString oneLine(QString text) {
    for (QChar &c : text)
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    return text;
}

// Tests the same character category that oneLine blanks out, so what write produces does not fail
// this check when parse reads it.
bool hasControl(const QString &text) {
    return std::any_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c.category() == QChar::Other_Control; });
}

// Whatever of the line the controller's text protocol could not carry unchanged; empty when
// the entry or section can go out as it stands. `raw` is the line's bytes as in the file.
QString unfit(const QByteArray &raw, const QString &line, const QString &value) {
    // The bytes are checked because decoding may already have turned a bad sequence into a valid
    // replacement character, which the text alone would not reveal.
    if (!QUtf8StringView(raw).isValidUtf8())
        return QStringLiteral("not UTF-8 text");
    if (hasControl(line))
        return QStringLiteral("holds a control character (a zero, a lone carriage return, a "
                              "tab...)");
    if (value.size() > ctrl_protocol::MAX_PARAM_VALUE_CHARS)
        return QStringLiteral("a value of %1 characters, longer than the %2 a controller takes")
            .arg(value.size())
            .arg(ctrl_protocol::MAX_PARAM_VALUE_CHARS);
    return QString();
}

// The file's lines as bytes, as text_lines::SPLIT cuts them (its CR LF ends and byte-order
// mark included), so that each line can be checked as it is in the file.
QList<QByteArray> rawLines(const QByteArray &bytes) {
    QList<QByteArray> lines = bytes.split('\n');
    // A final line end leaves an empty piece behind it: "A\nB\n" splits into "A", "B" and "".
    // Dropping it leaves two lines.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (!lines.isEmpty() && lines.first().startsWith("\xEF\xBB\xBF"))
        lines.first().remove(0, 3);
    return lines;
}

// The controller's two words of a two-valued setting, false first; none for other settings.
QStringList twoWords(const params::param_t &entry) {
    const QStringList words = params::SPLIT_VALUES(entry.SOURCE, QStringLiteral(";"));
    // An empty word among the first two gives no words at all, so callers may read words 0 and 1
    // as soon as the result is not empty.
    if (entry.SOURCE.isEmpty() || words.size() < 2 || words[0].isEmpty() || words[1].isEmpty())
        return {};
    return words;
}

// Linear search in which the first match wins; -1 means no match, so the sign has to be tested
// before the result is used as an index.
int findName(const params::PARAM_LIST_T &set, const QString &name) {
    for (std::size_t i = 0; i < set.size(); ++i)
        if (set[i].NAME.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

} // namespace

QString controllerWords(const params::param_t &entry) {
    const QStringList words = twoWords(entry);
    // With the words "False" and "True", "Yes" goes out as "True" and "No" as "False". The test is
    // exact, so a value kept as "On" passes through unchanged.
    if (!words.isEmpty() && entry.VALUE == QLatin1String("Yes"))
        return words[1];
    if (!words.isEmpty() && entry.VALUE == QLatin1String("No"))
        return words[0];
    return entry.VALUE;
}

// The list's spelling of the word, not the file's, goes to receivedValue. With "False" and "True"
// in the list, a file's "true" and "TRUE" therefore both end as "Yes", and letter case makes no
// difference for such settings.
QString editorValue(const params::param_t &entry, const QString &fileValue) {
    // The form the console gives the controller's own word when it receives it: "True" is
    // "Yes", while "On" and "Off" stay as they are.
    for (const QString &word : twoWords(entry))
        if (fileValue.compare(word, Qt::CaseInsensitive) == 0)
            return ctrl_protocol::receivedValue(word).VALUE;
    return fileValue;
}

QByteArray write(const params::PARAM_LIST_T &set) {
    QString text = HEADER + QLatin1String("\r\n");
    QString section;
    for (const params::param_t &entry : set) {
        // The section starts out empty, so leading entries without one get no header line; a later
        // return to no section is written as "[]". A section whose entries are not adjacent gets a
        // header each time it comes up.
        if (entry.SECTION != section) {
            section = entry.SECTION;
            text += QLatin1Char('[') + oneLine(section) + QLatin1String("]\r\n");
        }
        const QString value = oneLine(controllerWords(entry));
        text += oneLine(entry.NAME) +
                (value.isEmpty() ? QLatin1String(" =") : QLatin1String(" = ")) + value +
                QLatin1String("\r\n");
    }
    return text.toUtf8();
}

// Goes on after a bad line, so one pass reports the problems of the whole file. Records and
// problems can both be filled: a caller has to look at problems before relying on records.
Contents parse(const QByteArray &bytes) {
    Contents contents;
    const QStringList lines = text_lines::split(bytes);
    // Both lists must cut the file alike, since index i has to mean the same line in each.
    const QList<QByteArray> raw = rawLines(bytes);
    QString section;
    QHash<QString, int> firstLine; // upper-cased name -> line
    for (int i = 0; i < lines.size(); ++i) {
        const int number = i + 1;
        const QString line = convert::trim(lines[i]);
        const auto problem = [&](const QString &what) {
            contents.problems << QStringLiteral("line %1: %2").arg(number).arg(what);
        };
        // Comments are passed over before the fitness check, so odd bytes in them are no problem.
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) ||
            line.startsWith(QLatin1Char(';')))
            continue;
        // The first equals sign separates name and value: "A = b=c" gives the name "A" and the
        // value "b=c".
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const bool isSection = line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'));
        // Section lines and lines without an equals sign pass an empty value, so the length limit
        // applies to entries only.
        const QString why =
            unfit(i < raw.size() ? raw[i] : QByteArray(), line,
                  isSection || eq < 0 ? QString() : convert::trim(line.mid(eq + 1)));
        if (!why.isEmpty()) {
            problem(why);
            continue;
        }
        if (isSection) {
            section = convert::trim(line.mid(1, line.size() - 2));
            continue;
        }
        if (eq < 0) {
            problem(QStringLiteral("neither a [section], a \"name = value\" entry nor a comment"));
            continue;
        }
        Record record{section, convert::trim(line.left(eq)), convert::trim(line.mid(eq + 1)),
                      number};
        if (record.name.isEmpty()) {
            problem(QStringLiteral("an entry without a name"));
            continue;
        }
        const QString key = record.name.toUpper();
        if (firstLine.contains(key)) {
            problem(QStringLiteral("%1 again (first on line %2)")
                        .arg(record.name)
                        .arg(firstLine.value(key)));
            continue;
        }
        firstLine.insert(key, number);
        contents.records.append(record);
    }
    // Added only when nothing else was reported, so a file whose entries were all refused shows
    // the reasons instead.
    if (contents.records.isEmpty() && contents.problems.isEmpty())
        contents.problems << NO_ENTRY;
    return contents;
}

// Differing and unknown entries come in the file's order, those missing from the file in the set's
// order. Names in the file should be distinct, as parse leaves them; a repeated one could be
// listed twice.
Comparison compare(const params::PARAM_LIST_T &set, const QList<Record> &file) {
    Comparison comparison;
    std::vector<bool> named(set.size(), false);
    for (const Record &record : file) {
        const int index = findName(set, record.name);
        if (index < 0) {
            comparison.unknown.append(record);
            continue;
        }
        const params::param_t &entry = set[std::size_t(index)];
        named[std::size_t(index)] = true;
        // Compared as text in the editor's form: "True" in the file equals a "Yes" in the set, but
        // "15" and "15.0" differ.
        if (editorValue(entry, record.value) != entry.VALUE)
            comparison.differing.append(
                {index, controllerWords(entry), record.value, entry.SECTION, entry.NAME});
    }
    for (std::size_t i = 0; i < set.size(); ++i)
        if (!named[i])
            comparison.notInFile.append(int(i));
    return comparison;
}

// The indices are positions in the set that compare saw, so this must be the same set in the same
// order. An index out of range is skipped and not counted.
int apply(params::PARAM_LIST_T &set, const Comparison &comparison) {
    int applied = 0;
    for (const Difference &difference : comparison.differing) {
        if (difference.index < 0 || std::size_t(difference.index) >= set.size())
            continue;
        params::param_t &entry = set[std::size_t(difference.index)];
        entry.VALUE = editorValue(entry, difference.fromFile);
        entry.MODIFIED = true;
        ++applied;
    }
    return applied;
}

QList<Difference> notTaken(const params::PARAM_LIST_T &now, const Comparison &sent) {
    QList<Difference> refused;
    for (const Difference &difference : sent.differing) {
        // Looked up by name because the set fetched again may hold the entry at another position
        // than the stored index.
        const int index = findName(now, difference.name);
        if (index >= 0 && now[std::size_t(index)].VALUE ==
                              editorValue(now[std::size_t(index)], difference.fromFile))
            continue;
        Difference left = difference;
        // Index and current value now describe the new set, with -1 and an empty text for an entry
        // it lacks; the value from the file, the section and the name stay as compared.
        left.index = index;
        left.current = index < 0 ? QString() : controllerWords(now[std::size_t(index)]);
        refused.append(left);
    }
    return refused;
}

} // namespace param_set_file
