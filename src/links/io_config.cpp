/*
 * Turns the bytes of a configuration file into a flat list of records, choosing the record kind by
 * a line's first character. Item lines pass through itemLine, which cuts them with splitItem and
 * converts two fields with toBits and IO_DEVICE. A bad field never stops the parse: the record
 * still comes out, with bitsOk false or device -1. Only list order ties an item to the group
 * before it.
 */
#include "io_config.h"

#include <QRegularExpression>

#include <limits>

namespace io_config {

namespace {

// The first LINE_LIMIT characters of a line, never ending inside a surrogate pair (half a
// character would not survive being written back).
QString limited(const QString &line) {
    if (line.size() <= LINE_LIMIT)
        return line;
    // With a high surrogate at index 254, only 254 units are kept.
    const bool split = line.at(LINE_LIMIT - 1).isHighSurrogate();
    return line.left(split ? LINE_LIMIT - 1 : LINE_LIMIT);
}

TConfigLine itemLine(const QString &line) {
    TConfigLine item;
    item.kind = TLineKind::ITEM;
    item.fields = splitItem(line);
    // Indexes 3 and 4 are valid for any line, as splitItem returns five fields even without a
    // colon.
    item.bitsOk = toBits(item.fields[3], item.bits);
    item.device = IO_DEVICE(item.fields[4]);
    return item;
}

} // namespace

int IO_DEVICE(const QString &NAME) {
    const QString name = NAME.toUpper();
    if (name == QLatin1String("NONE"))
        return 0;
    if (name == QLatin1String("USBDOME"))
        return 1;
    return -1;
}

QStringList splitItem(const QString &LINE) {
    QStringList fields;
    QString rest = LINE;
    for (int i = 0; i < 4; ++i) {
        const qsizetype colon = rest.indexOf(QLatin1Char(':'));
        if (colon < 0) {
            // The text stays in rest and ends up in the fifth field: "a:b" gives "a", three empty
            // fields and "b".
            fields << QString();
        } else {
            fields << rest.left(colon);
            rest = rest.mid(colon + 1);
        }
    }
    fields << rest;
    return fields;
}

bool toBits(const QString &TEXT, qint32 &VALUE) {
    static const QRegularExpression plain(QStringLiteral("^[+-]?[0-9]+$"));
    bool ok = false;
    // The pattern is needed because toLongLong alone accepts surrounding blanks.
    const qlonglong value = plain.match(TEXT).hasMatch() ? TEXT.toLongLong(&ok, 10) : 0;
    // Parsed in 64 bits so that 2147483648 is seen as too large and refused, not wrapped.
    ok = ok && value >= std::numeric_limits<qint32>::min() &&
         value <= std::numeric_limits<qint32>::max();
    VALUE = ok ? qint32(value) : 0;
    return ok;
}

QList<TConfigLine> parse(const QByteArray &CONTENT) {
    QList<TConfigLine> out;
    QList<QByteArray> lines = CONTENT.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray raw : lines) {
        if (raw.endsWith('\r'))
            raw.chop(1);
        const QString line = limited(QString::fromUtf8(raw));
        if (line.isEmpty())
            continue;
        const QChar first = line.at(0);
        // The line is not trimmed, so a blank before ";" makes it an item.
        if (first == QLatin1Char(';') || first == QLatin1Char('@'))
            continue;
        if (first == QLatin1Char('[')) {
            TConfigLine group;
            group.kind = TLineKind::GROUP;
            // The last character goes whatever it is: "[Dome" gives "Dom".
            group.CAPTION = line.mid(1, line.size() - 2);
            out << group;
        } else if (first == QLatin1Char('&')) {
            const QString command = line.mid(1, 79).trimmed();
            TConfigLine column;
            if (command.compare(QLatin1String("group"), Qt::CaseInsensitive) == 0)
                column.kind = TLineKind::GroupColumn;
            else if (command.compare(QLatin1String("item"), Qt::CaseInsensitive) == 0)
                column.kind = TLineKind::ItemColumn;
            else
                continue;
            out << column;
        } else {
            out << itemLine(line);
        }
    }
    return out;
}

} // namespace io_config
