#include "param_values.h"

#include "param_check.h"

namespace param_values {

namespace {

constexpr int PORT_MAX = 65535;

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
    // The console reads its own switches in any letter case (GET_BPARAM).
    if (!RECORD.POS_VAL.isEmpty())
        return params::SPLIT_VALUES(RECORD.POS_VAL, QStringLiteral(";"))
            .contains(TEXT, Qt::CaseInsensitive);
    if (!params::VALUE_USABLE(RECORD, TEXT))
        return false;
    if (!params::NUMBER_UNIT(RECORD.UNITS))
        return true;
    // Its numbers are counts, times and ports: never negative, a port within 16 bits and
    // not 0 (which would pick any port).
    int value = 0;
    params::TO_IPARAM(TEXT, value);
    if (isPort(RECORD.NAME))
        return value >= 1 && value <= PORT_MAX;
    return value >= 0;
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
