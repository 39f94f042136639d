/*
 * Judges a value by the entry's allowed words if it has any, otherwise by its unit.
 */
#include "param_check.h"

namespace params {

bool numberUnit(const QString &UNITS) {
    return UNITS == QLatin1String("#") || UNITS == QLatin1String("sec") ||
           UNITS == QLatin1String("mil sec");
}

bool colorUnit(const QString &UNITS) {
    return UNITS == QLatin1String("color");
}

bool valueUsable(const param_t &ENTRY, const QString &TEXT) {
    // Allowed words outrank the unit: with "1;2;3;4" and "#", "5" is refused although it converts.
    if (!ENTRY.POS_VAL.isEmpty())
        return SPLIT_VALUES(ENTRY.POS_VAL, QStringLiteral(";")).contains(TEXT);
    if (numberUnit(ENTRY.UNITS) || colorUnit(ENTRY.UNITS)) {
        int value = 0;
        return toIparam(TEXT, value);
    }
    return true;
}

} // namespace params
