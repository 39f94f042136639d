#include "param_values.h"

#include <limits>

namespace param_values {

namespace {

constexpr int PORT_MAX = 65535;

bool isNumberUnit(const QString &units) {
    return units == QLatin1String("#") || units == QLatin1String("sec") ||
           units == QLatin1String("mil sec");
}

bool isPort(const QString &name) {
    return name.compare(QLatin1String("TCP_Remote_Port"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("TCP_Server_Port"), Qt::CaseInsensitive) == 0;
}

QString defaultOf(const params::PARAM_LIST_T &defaults, const QString &name) {
    for (const params::param_t &record : defaults)
        if (record.NAME == name)
            return record.VALUE;
    return QString();
}

} // namespace

bool USABLE(const params::param_t &RECORD, const QString &TEXT) {
    if (!RECORD.POS_VAL.isEmpty())
        return params::SPLIT_VALUES(RECORD.POS_VAL, QStringLiteral(";"))
            .contains(TEXT, Qt::CaseInsensitive);
    int value = 0;
    if (RECORD.UNITS == QLatin1String("color"))
        return params::TO_IPARAM(TEXT, value);
    if (!isNumberUnit(RECORD.UNITS))
        return true;
    // Decimal only: "$" numbers are colours.
    if (TEXT.startsWith(u'$') || !params::TO_IPARAM(TEXT, value))
        return false;
    const int highest = isPort(RECORD.NAME) ? PORT_MAX : std::numeric_limits<int>::max();
    const int lowest = isPort(RECORD.NAME) ? 1 : 0;
    return value >= lowest && value <= highest;
}

TFindings CHECK_PARAMS(const params::PARAM_LIST_T &TABLE, const params::PARAM_LIST_T &DEFAULTS,
                       const std::vector<int> &LINES) {
    TFindings findings;
    for (std::size_t i = 0; i < TABLE.size(); ++i) {
        const params::param_t &record = TABLE[i];
        if (USABLE(record, record.VALUE))
            continue;
        TFinding finding;
        finding.LINE = i < LINES.size() ? LINES[i] : 0;
        finding.NAME = record.NAME;
        finding.VALUE = record.VALUE;
        finding.USED = defaultOf(DEFAULTS, record.NAME);
        findings.push_back(finding);
    }
    return findings;
}

QString REPORT_TEXT(const TFindings &FINDINGS, const QString &FILE) {
    if (FINDINGS.empty())
        return QString();
    QStringList lines{
        QStringLiteral("The parameter file %1 holds values that cannot be used:").arg(FILE)};
    for (const TFinding &f : FINDINGS) {
        const QString where = f.LINE > 0 ? QStringLiteral("line %1: ").arg(f.LINE) : QString();
        lines << QStringLiteral("%1%2 = %3 (%4 is used instead)")
                     .arg(where, f.NAME, f.VALUE,
                          f.USED.isEmpty() ? QStringLiteral("\"\"") : f.USED);
    }
    return lines.join(u'\n');
}

} // namespace param_values
