/*
 * Judges a typed value by its entry's allowed list or, without one, by its unit.
 */
#include "param_check.h"

namespace params {

bool NUMBER_UNIT(const QString &UNITS) {
    return UNITS == QLatin1String("#") || UNITS == QLatin1String("sec") ||
           UNITS == QLatin1String("mil sec");
}

bool COLOR_UNIT(const QString &UNITS) {
    return UNITS == QLatin1String("color");
}

bool VALUE_USABLE(const param_t &ENTRY, const QString &TEXT) {
    // The list goes before the unit: with "1;2;3;4" and unit "#", "5" is refused although it
    // converts.
    if (!ENTRY.POS_VAL.isEmpty())
        return SPLIT_VALUES(ENTRY.POS_VAL, QStringLiteral(";")).contains(TEXT);
    if (NUMBER_UNIT(ENTRY.UNITS) || COLOR_UNIT(ENTRY.UNITS)) {
        int value = 0;
        return TO_IPARAM(TEXT, value);
    }
    return true;
}

} // namespace params
