#pragma once
// The lines of a text file as the program reads its own text files (language file, elements
// file): UTF-8 without conversion, lines ended by CR LF or LF.
#include <QByteArray>
#include <QStringList>

namespace text_lines {

// The lines of CONTENT without their CR LF or LF ends. A leading byte-order mark is dropped (an
// editor may add one, and it would otherwise become part of the first line); the line end after
// the last line starts no further, empty line.
QStringList split(const QByteArray &CONTENT);

} // namespace text_lines
