/*
 * Tests each record's value and gathers the failures as findings, which reportText turns into one
 * message. The records are only read: a finding names the default but does not put it into the
 * table.
 */
#include "param_values.h"

#include "param_check.h"
#include "param_table.h"

namespace param_values {

namespace {

// Names must match in letter case too; without a match the result is empty, which reportText shows
// as "".
QString defaultOf(const params::PARAM_LIST_T &defaults, const QString &name) {
    for (const params::param_t &record : defaults)
        if (record.NAME == name)
            return record.VALUE;
    return QString();
}

} // namespace

bool usable(const params::param_t &RECORD, const QString &TEXT) {
    // The console's own parameters by their row of the table; anything else (a record added
    // beside them) by its words and unit alone.
    if (const param_table::ParamSpec *spec = param_table::find(RECORD.NAME))
        return param_table::usable(*spec, TEXT);
    return params::valueUsable(RECORD, TEXT);
}

TFindings checkParams(const params::PARAM_LIST_T &TABLE, const params::PARAM_LIST_T &DEFAULTS,
                      const std::vector<int> &LINES) {
    TFindings findings;
    for (std::size_t i = 0; i < TABLE.size(); ++i) {
        const params::param_t &record = TABLE[i];
        if (usable(record, record.VALUE))
            continue;
        TFinding finding;
        // LINES pairs with TABLE by position, so the table must keep its order between loading and
        // this check.
        finding.LINE = i < LINES.size() ? LINES[i] : 0;
        finding.NAME = record.NAME;
        finding.VALUE = record.VALUE;
        finding.used = defaultOf(DEFAULTS, record.NAME);
        findings.push_back(finding);
    }
    return findings;
}

QString reportText(const TFindings &FINDINGS, const QString &FILE) {
    if (FINDINGS.empty())
        return QString();
    QStringList lines{
        QStringLiteral("The parameter file %1 holds values that cannot be used:").arg(FILE)};
    for (const TFinding &f : FINDINGS) {
        const QString where = f.LINE > 0 ? QStringLiteral("line %1: ").arg(f.LINE) : QString();
        // One arg call with all four strings fills the places in a single pass, so a "%1" inside a
        // value is printed as it stands.
        lines << QStringLiteral("%1%2 = %3 (%4 is used instead)")
                     .arg(where, f.NAME, f.VALUE,
                          f.used.isEmpty() ? QStringLiteral("\"\"") : f.used);
    }
    return lines.join(u'\n');
}

} // namespace param_values
