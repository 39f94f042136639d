/*
 * Splits at LF first and strips a CR from each piece afterwards, so a file that mixes both line
 * ends is read correctly.
 */
#include "text_lines.h"

#include <QString>

namespace text_lines {

QStringList split(const QByteArray &CONTENT) {
    QByteArray bytes = CONTENT;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    // "a\n" splits into "a" and an empty piece, which goes.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString &line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    return lines;
}

} // namespace text_lines
