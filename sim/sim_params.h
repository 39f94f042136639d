#pragma once
// The simulator's own parameter table: the settings the console fetches, edits and sends back
// through the parameter exchange, and the file that keeps them across restarts.
//
// Transfer to the console: every line in fresh packets ("[Section]" lines and
// "name = value" lines), the MD5 digest of all of them as the last line, then the end packet.
// Transfer from the console: "#[Section]" lines and "name = value" lines, the digest line,
// the end packet; the lines are applied only when the digest matches.
//
// The parameter file holds the same lines as the transfer (without digest), UTF-8, CR LF.
#include "links/ctrl_protocol.h"
#include "sim_model.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

namespace sim {

struct TSimParam {
    enum class Kind { TEXT, NUMBER, ANGLE, TrueFalse, YesNo, OnOff };
    QString SECTION;
    QString NAME;
    QString VALUE; // as the controller writes it
    Kind kind = Kind::TEXT;
    double min = 0; // NUMBER: degrees or plain number; ANGLE: degrees
    double max = 0;
};

class TSimParams {
public:
    // The default table.
    TSimParams();

    const QList<TSimParam> &table() const { return table_; }
    // The value of a setting (names without regard to case); empty for an unknown name.
    QString VALUE(const QString &name) const;
    // Sets a setting after checking the value against its kind and range; false (and why)
    // when the name is unknown or the value does not fit.
    bool set(const QString &name, const QString &value, QString *why = nullptr);

    // The mount settings the table describes.
    TMountSettings settings() const;

    // All lines of the table as the controller sends them (no digest).
    QByteArray TEXT() const;
    // The answer to a parameter request: text packets of every line, the digest line, the end.
    QList<QByteArray> answer() const;

    // What one console has sent of its current transfer.
    struct TInbox {
        QByteArray received;
        bool overflow = false; // more than MAX_TRANSFER: the transfer cannot be checked
        int retries = 0;       // digest mismatches in a row
    };
    // One parameter packet from a console (text or end). Returns true when a transfer was
    // accepted and applied; reply gets what to send back (an empty end packet after a digest
    // mismatch: the console then sends again, at most MAX_RETRIES times in a row).
    bool feed(TInbox &inbox, const ctrl_protocol::TConsoleMsg &msg, QList<QByteArray> &reply);
    static constexpr int MAX_RETRIES = 3;
    // Largest transfer text kept from a console, in bytes.
    static constexpr int MAX_TRANSFER = 64 * 1024;

    // File: lines as in TEXT(); unknown names and bad values are skipped (reported in why).
    bool load(const QString &path, QString *why = nullptr);
    bool save(const QString &path, QString *why = nullptr) const;

    void setLog(std::function<void(const QString &)> log) { logger = std::move(log); }

private:
    int find(const QString &name) const;
    // Applies "#[section]" / "[section]" / "name = value" lines; returns the count applied.
    int apply(const QByteArray &text);
    void log(const QString &text) const;

    QList<TSimParam> table_;
    std::function<void(const QString &)> logger;
};

// The value as the controller writes it on a line: text values in double quotes with \' and
// \" escapes whenever they hold a quote, an apostrophe or ";".
QString writtenValue(const TSimParam &param);
// A value read from a line: enclosing double quotes removed and \' \" undone.
QString readValue(const QString &raw);

} // namespace sim
