#pragma once
// Readable failure messages for texts in the tests.
#include <QString>

#include <ostream>

QT_BEGIN_NAMESPACE
inline void printTo(const QString &s, std::ostream *os) {
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE
