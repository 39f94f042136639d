#pragma once
// The console's own switches, numbers and colours checked where the parameter file is read:
// a value the console cannot use is replaced by its default, and the operator is told once,
// at start, which line held it and what is used instead.
#include "frame/params.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace param_values {

// One value of the parameter file that the console cannot use.
struct TFinding {
    int LINE = 0;  // line of the parameter file (from 1); 0 when the value came from no line
    QString NAME;  // the parameter's name as registered
    QString VALUE; // the value as read
    QString used;  // the value used instead: the parameter's default
};
using TFindings = std::vector<TFinding>;

// Whether the console can use TEXT as the value of one of its own parameters: as its row of
// the parameter table says (param_table::usable: kinds and ranges); a record the table does
// not have as params::VALUE_USABLE says. (The controller's own parameters follow VALUE_USABLE
// alone: their words and ranges are the controller's.)
bool usable(const params::param_t &RECORD, const QString &TEXT);

// The records of TABLE whose values cannot be used, in table order. DEFAULTS is the table as
// registered before the file was read (matched by name): the default of each record is what
// is used instead. LINES gives per record of TABLE the file line of its value (0 or missing:
// none), as params::LOAD_PARAM reports it.
TFindings checkParams(const params::PARAM_LIST_T &TABLE, const params::PARAM_LIST_T &DEFAULTS,
                      const std::vector<int> &LINES);

// The operator's text of the findings for the parameter file FILE: one heading line and one
// line per finding; empty without findings.
QString reportText(const TFindings &FINDINGS, const QString &FILE);

} // namespace param_values
