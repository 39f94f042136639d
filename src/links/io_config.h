#pragma once
// The IO panel's configuration file ("ioconfig.txt") read into plain records, in file order;
// the panel builds its groups and items from them.
//
// A line is read up to LINE_LIMIT characters. Empty lines and lines starting with ";" or "@"
// are comments. "[Caption]" starts a group (the caption is the text between the first and the
// last character). "&group" starts a new column of groups and "&item" a new column of items
// (letters in any case, blanks around the word ignored; other "&" commands are ignored).
// Every other line is an item "label:kind:data:bits:device".
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace io_config {

constexpr int LINE_LIMIT = 255; // characters of a configuration line that are read
// The file is read up to this size (bytes): the panel holds at most 101 items, a real file a
// few kilobytes, and 101 groups and items of full-length lines some 52 kB. Parsing a file of
// 1 MB took some 50 ms, too long for the window thread; 256 kB takes about 12 ms.
constexpr qint64 MAX_FILE_BYTES = 256 * 1024;

enum class TLineKind { GROUP, GroupColumn, ItemColumn, ITEM };

struct TConfigLine {
    TLineKind kind = TLineKind::ITEM;
    QString CAPTION;     // GROUP: the group's caption
    QStringList fields;  // ITEM: label, kind, data, bits, device as SPLIT_ITEM cuts them
    bool bitsOk = false; // ITEM: the bits field is an integer (TO_BITS)
    qint32 bits = 0;     // ITEM: the bits when BITS_OK, else 0
    int device = -1;     // ITEM: IO_DEVICE of the device field

    bool operator==(const TConfigLine &) const = default;
};

// The records of a configuration file's content (UTF-8, lines ended by CR LF or LF).
QList<TConfigLine> parse(const QByteArray &CONTENT);

// The device number of a device name (compared after upper-casing): "NONE" 0, "USBDOME" 1;
// -1 for any other name.
int IO_DEVICE(const QString &NAME);

// The five fields of an item line: label, kind, data list, bits, device. Each of the first four
// ends at the next ":" (empty when none is left); the fifth is the rest. Not trimmed.
QStringList splitItem(const QString &LINE);

// The bits field as a 32-bit integer: optional sign and decimal digits, nothing else. False
// (and VALUE 0) otherwise.
bool toBits(const QString &TEXT, qint32 &VALUE);

} // namespace io_config
