#pragma once
// A parameter record with only a name, a value and a section, as tests build tables by hand.
#include "frame/params.h"

namespace mrtest {

inline params::param_t paramEntry(const QString &name, const QString &value,
                                  const QString &section) {
    params::param_t entry;
    entry.NAME = name;
    entry.VALUE = value;
    entry.SECTION = section;
    return entry;
}

} // namespace mrtest
