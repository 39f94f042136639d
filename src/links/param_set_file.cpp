/*
 * Converts the parameter table to text and back, and works out what a file would change in it.
 * parse turns bytes into records, compare looks their names up in a set and notes indices into it,
 * and apply uses those indices, so it needs the same set with its entries unmoved. notTaken checks
 * a set fetched after sending. Values are compared in the editor's form and reported in the
 * controller's words, with editorValue and controllerWords converting between the two.
 */
#include "param_set_file.h"

#include "frame/text_lines.h"
#include "links/ctrl_protocol.h"
#include "sky/convert.h"

#include <QHash>

namespace param_set_file {

namespace {

const QString HEADER = QStringLiteral("# Mountrix Remote: controller parameter set");

// A line end or a zero inside a name or value would cut the line: it is written as a blank.
QString oneLine(QString text) {
    for (QChar &c : text)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c.isNull())
            c = QLatin1Char(' ');
    return text;
}

// The controller's two words of a two-valued setting, false first; none for other settings.
QStringList twoWords(const params::param_t &entry) {
    const QStringList words = params::SPLIT_VALUES(entry.SOURCE, QStringLiteral(";"));
    if (entry.SOURCE.isEmpty() || words.size() < 2 || words[0].isEmpty() || words[1].isEmpty())
        return {};
    return words;
}

int findName(const params::PARAM_LIST_T &set, const QString &name) {
    for (std::size_t i = 0; i < set.size(); ++i)
        if (set[i].NAME.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

} // namespace

// With the source words False and True, Yes gives True and No gives False. The match is exact, so
// On, or a Yes without two source words, passes through unchanged.
QString controllerWords(const params::param_t &entry) {
    const QStringList words = twoWords(entry);
    if (!words.isEmpty() && entry.VALUE == QLatin1String("Yes"))
        return words[1];
    if (!words.isEmpty() && entry.VALUE == QLatin1String("No"))
        return words[0];
    return entry.VALUE;
}

// Converts the word as the source list spells it, not as the file does, so true and TRUE give the
// same result.
QString editorValue(const params::param_t &entry, const QString &fileValue) {
    // The form the console gives the controller's own word when it receives it: "True" is
    // "Yes", while "On" and "Off" stay as they are.
    for (const QString &word : twoWords(entry))
        if (fileValue.compare(word, Qt::CaseInsensitive) == 0)
            return ctrl_protocol::RECEIVED_VALUE(word).VALUE;
    return fileValue;
}

QByteArray write(const params::PARAM_LIST_T &set) {
    QString text = HEADER + QLatin1String("\r\n");
    // Starts empty, so leading entries without a section get no header line; a later return to no
    // section writes [].
    QString section;
    for (const params::param_t &entry : set) {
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

Contents parse(const QByteArray &bytes) {
    Contents contents;
    const QStringList lines = text_lines::SPLIT(bytes);
    QString section;
    QHash<QString, int> firstLine; // upper-cased name -> line
    for (int i = 0; i < lines.size(); ++i) {
        const int number = i + 1;
        const QString line = convert::TRIM(lines[i]);
        const auto problem = [&](const QString &what) {
            contents.problems << QStringLiteral("line %1: %2").arg(number).arg(what);
        };
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) ||
            line.startsWith(QLatin1Char(';')))
            continue;
        // Tested before the equals sign, so [A=B] is a section and not an entry.
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = convert::TRIM(line.mid(1, line.size() - 2));
            continue;
        }
        // The first equals sign divides the line: A = b=c gives the name A and the value b=c.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0) {
            problem(QStringLiteral("neither a [section], a \"name = value\" entry nor a comment"));
            continue;
        }
        Record record{section, convert::TRIM(line.left(eq)), convert::TRIM(line.mid(eq + 1)),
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
    return contents;
}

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
        // Set even when the values agree, or the entry would be reported as missing from the file.
        named[std::size_t(index)] = true;
        // Both sides are in the editor's form here, so true in the file equals a held Yes. Other
        // text must match exactly: 15 and 15.0 differ.
        if (editorValue(entry, record.value) != entry.VALUE)
            comparison.differing.append(
                {index, controllerWords(entry), record.value, entry.SECTION, entry.NAME});
    }
    for (std::size_t i = 0; i < set.size(); ++i)
        if (!named[i])
            comparison.notInFile.append(int(i));
    return comparison;
}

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
        // Looked up by name, since the index in sent belongs to the set that was compared, not to
        // this one.
        const int index = findName(now, difference.name);
        if (index >= 0 && now[std::size_t(index)].VALUE ==
                              editorValue(now[std::size_t(index)], difference.fromFile))
            continue;
        Difference left = difference;
        // From here the index refers to now; it is -1, with an empty current value, when the name
        // is gone.
        left.index = index;
        left.current = index < 0 ? QString() : controllerWords(now[std::size_t(index)]);
        refused.append(left);
    }
    return refused;
}

} // namespace param_set_file
