/*
 * Runs one save or load of a controller's parameter set from the command line and returns an exit
 * status. parseOptions() yields the Options, then ParamScript moves from phase to phase on the
 * signals of the session and its transfer. Saving goes from Connecting to Fetching and writes the
 * file; loading compares the fetched set with the file, sends the differing values, waits in
 * Settling and fetches again to confirm. Handlers check the phase first, so late signals are
 * ignored, and the run ends in finish(), which acts once.
 */
#include "param_script.h"

#include "frame/param_table.h"
#include "frame/safe_file.h"
#include "sky/convert.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace param_script {

namespace {

using param_transfer::TParamTransfer;
namespace psf = param_set_file;

const QString CONTROLLER = QStringLiteral("--controller");
const QString SAVE = QStringLiteral("--save-params");
const QString LOAD = QStringLiteral("--load-params");
const QString DRY_RUN = QStringLiteral("--dry-run");
const QString TIMEOUT_OPTION = QStringLiteral("--timeout");

// "--name VALUE" or "--name=VALUE": the option's name and, for "=", its value.
std::pair<QString, std::optional<QString>> splitOption(const QString &argument) {
    // Splits at the first "=", so "--save-params=a=b" gives the value "a=b". "--timeout=" gives an
    // empty value, not a missing one, and text without leading dashes stays whole.
    const qsizetype eq = argument.indexOf(QLatin1Char('='));
    if (!argument.startsWith(QLatin1String("--")) || eq < 0)
        return {argument, std::nullopt};
    return {argument.left(eq), argument.mid(eq + 1)};
}

// "HOST:PORT", "HOST" (the usual port) or "[IPv6]:PORT"; false for a port outside 1..65535.
bool parseAddress(const QString &text, Options &options) {
    QString host = text;
    QString port;
    if (text.startsWith(QLatin1Char('['))) {
        const qsizetype close = text.indexOf(QLatin1Char(']'));
        if (close < 0)
            return false;
        host = text.mid(1, close - 1);
        const QString rest = text.mid(close + 1);
        if (!rest.isEmpty() && !rest.startsWith(QLatin1Char(':')))
            return false;
        // Null and empty differ here: "[X]" leaves no rest, mid(1) is null and the usual port
        // applies, while "[X]:" gives an empty string that must pass portOf().
        port = rest.mid(1);
    } else if (text.count(QLatin1Char(':')) == 1) {
        // Exactly one colon parts host from port; text with more is kept whole as an IPv6 host,
        // with the usual port.
        host = text.section(QLatin1Char(':'), 0, 0);
        port = text.section(QLatin1Char(':'), 1);
    }
    const std::optional<quint16> number =
        port.isNull() ? std::optional<quint16>(DEFAULT_PORT) : param_table::portOf(port);
    if (host.isEmpty() || !number)
        return false;
    // Written once both parts hold, so a refused address leaves options as they were.
    options.host = host;
    options.port = *number;
    return true;
}

// Applies one option with its value; false with the reason in error.
bool takeOption(const QString &name, const QString &value, Options &options, QString &error) {
    // The result is read from error, which must therefore be empty on entry. A repeated option
    // replaces the earlier value.
    if (name == CONTROLLER) {
        if (!parseAddress(value, options))
            error = QStringLiteral("%1 wants HOST:PORT with a port from 1 to 65535, not \"%2\"")
                        .arg(CONTROLLER, value);
    } else if (name == SAVE) {
        options.saveFile = value;
    } else if (name == LOAD) {
        options.loadFile = value;
    } else if (name == TIMEOUT_OPTION) {
        // "2.5" becomes 2500 ms; "0.0004" would be cut to 0 and is raised to 1. A day, 86400000
        // ms, still fits an int.
        double seconds = 0;
        // A number in the grammar of every other field, above 0 and at most a day.
        if (!convert::tryStrtofloat(value.trimmed(), seconds) || seconds <= 0 || seconds > 86400)
            error =
                QStringLiteral("%1 wants seconds above 0, not \"%2\"").arg(TIMEOUT_OPTION, value);
        else
            options.timeoutMs = std::max(1, int(seconds * 1000));
    }
    return error.isEmpty();
}

// What is missing or too much once every argument is read.
QString checkComplete(const Options &options) {
    if (options.host.isEmpty())
        return QStringLiteral("%1 HOST:PORT is missing").arg(CONTROLLER);
    // Equal emptiness means both or neither was given; an empty name cannot come this far, as
    // parseOptions() refuses empty values.
    if (options.saveFile.isEmpty() == options.loadFile.isEmpty())
        return QStringLiteral("give either %1 FILE or %2 FILE").arg(SAVE, LOAD);
    if (options.dryRun && options.loadFile.isEmpty())
        return QStringLiteral("%1 goes with %2 only").arg(DRY_RUN, LOAD);
    return QString();
}

QString plural(qsizetype count, const char *one, const char *many) {
    return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
}

} // namespace

// Looks at names alone, so a malformed use such as "--dry-run=x" counts too and is then left to
// parseOptions() to refuse. Argument 0, the program, is skipped.
bool wanted(const QStringList &arguments) {
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString name = splitOption(arguments[i]).first;
        if (name == CONTROLLER || name == SAVE || name == LOAD || name == DRY_RUN ||
            name == TIMEOUT_OPTION)
            return true;
    }
    return false;
}

std::optional<Options> parseOptions(const QStringList &arguments, QString &error) {
    Options options;
    error.clear();
    for (qsizetype i = 1; i < arguments.size() && error.isEmpty(); ++i) {
        const auto [name, inlineValue] = splitOption(arguments[i]);
        if (name == DRY_RUN && !inlineValue) {
            options.dryRun = true;
            continue;
        }
        if (name != CONTROLLER && name != SAVE && name != LOAD && name != TIMEOUT_OPTION) {
            error = QStringLiteral("unexpected argument \"%1\"").arg(arguments[i]);
            break;
        }
        QString value;
        // Without "=" the next argument is consumed by ++i, so it is not read again as an option.
        // If there is none, value stays empty and is refused below.
        if (inlineValue)
            value = *inlineValue;
        else if (i + 1 < arguments.size())
            value = arguments[++i];
        if (value.isEmpty())
            error = QStringLiteral("%1 wants a value").arg(name);
        else
            takeOption(name, value, options, error);
    }
    // The first error is the one reported; completeness is judged only when the arguments were in
    // order.
    if (error.isEmpty())
        error = checkComplete(options);
    if (!error.isEmpty())
        return std::nullopt;
    return options;
}

// ---------------------------------------------------------------------------------------------
// The run

ParamScript::ParamScript(Options options, ctrl_session::CtrlSession &session, QObject *parent)
    : QObject(parent), options(std::move(options)), session(session) {
    for (QTimer *timer : {&deadline, &connectLimit, &settle})
        timer->setSingleShot(true);
}

QString ParamScript::address() const {
    return options.host.contains(QLatin1Char(':'))
               ? QStringLiteral("[%1]:%2").arg(options.host).arg(options.port)
               : QStringLiteral("%1:%2").arg(options.host).arg(options.port);
}

void ParamScript::say(const QString &line) {
    if (print)
        print(line);
}

void ParamScript::start() {
    // readLoadFile() has already called finish() when it returns false. Checking files here means
    // a bad one ends the run before any connection is made.
    if (!options.loadFile.isEmpty() && !readLoadFile())
        return;
    // A target that cannot take the set is refused before the controller is asked for it.
    const QString unfit =
        options.saveFile.isEmpty() ? QString() : safe_file::targetProblem(options.saveFile);
    if (!unfit.isEmpty())
        return finish(FileError,
                      QStringLiteral("cannot save in %1: %2").arg(options.saveFile, unfit));
    // A pointer to the member, not a copy, so it leads to the function put there on the next line.
    const guard::TReporter *report = &session.report;
    session.report = [this](const QString &text) { finish(Failed, text); };
    TParamTransfer *transfer = session.transfer;
    // The transfer must not wait for an answer longer than the whole run may last.
    transfer->setAnswerTimeout(std::min(options.timeoutMs, TParamTransfer::ANSWER_MS));
    guard::connect(
        &session, &ctrl_session::CtrlSession::linkChanged, this,
        [this](ctrl_session::LinkState state, ctrl_session::LinkState previous) {
            using ctrl_session::LinkState;
            if (state == LinkState::NotConnected)
                onLinkDown();
            else if (state == LinkState::Connected && previous == LinkState::NotConnected)
                onLinkUp();
        },
        report);
    guard::connect(transfer, &TParamTransfer::arrived, this, &ParamScript::onArrived, report);
    guard::connect(transfer, &TParamTransfer::failed, this, &ParamScript::onFailed, report);
    guard::connect(transfer, &TParamTransfer::sent, this, &ParamScript::onSent, report);
    guard::connect(&deadline, &QTimer::timeout, this, &ParamScript::onDeadline, report);
    guard::connect(&connectLimit, &QTimer::timeout, this, &ParamScript::onDeadline, report);
    guard::connect(
        &settle, &QTimer::timeout, this, [this] { fetch(Phase::Confirming); }, report);
    // deadline covers the whole run, connectLimit the connecting alone. With a timeout below
    // CONNECT_MS both are equal; the first to fire finishes the run and stops the other.
    deadline.start(options.timeoutMs);
    connectLimit.start(std::min(options.timeoutMs, CONNECT_MS));
    session.useController(options.host, options.port);
    session.start();
}

bool ParamScript::readLoadFile() {
    QByteArray content;
    QString error;
    if (safe_file::readFile(options.loadFile, psf::MAX_FILE_BYTES, content, &error) !=
        safe_file::TReadResult::OK) {
        finish(FileError,
               QStringLiteral("%1 %2").arg(
                   options.loadFile, error.isEmpty() ? QStringLiteral("does not exist") : error));
        return false;
    }
    file = psf::parse(content);
    if (!file.problems.isEmpty()) {
        // One problem is enough to refuse the whole file. With three, the first is quoted and
        // "(and 2 more)" added.
        const qsizetype more = file.problems.size() - 1;
        finish(FileError,
               QStringLiteral("%1 is no parameter set: %2%3")
                   .arg(options.loadFile, file.problems.first(),
                        more > 0 ? QStringLiteral(" (and %1 more)").arg(more) : QString()));
        return false;
    }
    return true;
}

void ParamScript::fetch(Phase next) {
    // Set before the request, so a failure raised inside request() meets the new phase; onFailed()
    // ignores failures while Connecting.
    phase = next;
    session.transfer->request(); // a request that cannot go out ends in FAILED
}

void ParamScript::onLinkUp() {
    // A later reconnection must not start a second fetch in the middle of the run.
    if (phase != Phase::Connecting)
        return;
    // Left running, it would fire during the transfer and onDeadline() would end the run as a
    // Timeout too early.
    connectLimit.stop();
    fetch(Phase::Fetching);
}

void ParamScript::onLinkDown() {
    // A transfer under way says so itself; between two transfers the run ends here.
    if (phase == Phase::Settling)
        finish(LinkLost, QStringLiteral("the connection to %1 ended before the values sent "
                                        "could be checked")
                             .arg(address()));
}

void ParamScript::onDeadline() {
    // Both timers end here and the phase tells which reason applies. Dividing by 1000.0 keeps
    // fractions: 2500 ms reads 2.5.
    if (phase == Phase::Connecting)
        finish(Unreachable, QStringLiteral("cannot reach the controller at %1 (no connection "
                                           "within %2 s)")
                                .arg(address())
                                .arg(std::min(options.timeoutMs, CONNECT_MS) / 1000.0));
    else if (phase != Phase::Done)
        finish(Timeout, QStringLiteral("timeout: the transfer with %1 did not end within %2 s")
                            .arg(address())
                            .arg(options.timeoutMs / 1000.0));
}

void ParamScript::onFailed(const QString &text) {
    if (phase == Phase::Done || phase == Phase::Connecting)
        return;
    // The text is the only mark of the failure's kind, so it is compared with the transfer's
    // constants; anything else is taken as a lost link. The number of requests reported is the
    // repeats plus the first.
    if (text == param_transfer::NO_ANSWER_TEXT)
        finish(Timeout, QStringLiteral("timeout: the controller at %1 did not answer the request "
                                       "for its parameter set")
                            .arg(address()));
    else if (text == param_transfer::DIGEST_TEXT)
        finish(Damaged, QStringLiteral("the parameter set of %1 arrived damaged every time: its "
                                       "digest never matched (asked for %2 times)")
                            .arg(address())
                            .arg(TParamTransfer::MAX_REPEATS + 1));
    else
        finish(LinkLost,
               QStringLiteral("the connection to %1 ended during the transfer").arg(address()));
}

void ParamScript::onArrived() {
    // One signal serves both fetches; the phase tells whether the set is the first or the one to
    // confirm.
    if (phase == Phase::Fetching && !options.saveFile.isEmpty())
        saveSet();
    else if (phase == Phase::Fetching)
        compareAndSend();
    else if (phase == Phase::Confirming)
        confirm();
}

void ParamScript::saveSet() {
    const params::PARAM_LIST_T &set = session.transfer->REM_PARAMS;
    QString error;
    if (!safe_file::saveFile(options.saveFile, psf::write(set), &error))
        return finish(FileError,
                      QStringLiteral("cannot save in %1: %2").arg(options.saveFile, error));
    say(QStringLiteral("%1 of %2 saved in %3 (digest checked)")
            .arg(plural(qsizetype(set.size()), "parameter", "parameters"), address(),
                 options.saveFile));
    finish(Confirmed, QString());
}

void ParamScript::compareAndSend() {
    // A reference, not a copy: psf::apply() below changes the transfer's own list, which
    // sendModified() then works from.
    params::PARAM_LIST_T &set = session.transfer->REM_PARAMS;
    sent = psf::compare(set, file.records);
    for (const psf::Difference &d : sent.differing)
        say(QStringLiteral("%1: %2 -> %3").arg(d.name, d.current, d.fromFile));
    for (const psf::Record &r : sent.unknown)
        say(QStringLiteral("%1 = %2: not known to the controller, not sent").arg(r.name, r.value));
    say(sent.differing.isEmpty()
            ? QStringLiteral("The controller's set holds every value of %1").arg(options.loadFile)
            : QStringLiteral("%1 of %2 differ from the controller's set")
                  .arg(plural(sent.differing.size(), "value", "values"), options.loadFile));
    if (options.dryRun) {
        say(QStringLiteral("Dry run: nothing sent"));
        return finish(Confirmed, QString());
    }
    // The set just fetched already serves as proof, so no second fetch is made; names the
    // controller lacks still end in NotTaken.
    if (sent.differing.isEmpty())
        return confirm();
    psf::apply(set, sent);
    // Set before sending, since onSent() ignores the signal in another phase.
    phase = Phase::Sending;
    session.transfer->sendModified();
}

void ParamScript::onSent() {
    if (phase != Phase::Sending)
        return;
    phase = Phase::Settling;
    // When this runs out, fetch(Phase::Confirming) asks for the set again; the values count as
    // taken on that evidence alone.
    settle.start(SETTLE_MS);
}

void ParamScript::confirm() {
    const QList<psf::Difference> refused = psf::notTaken(session.transfer->REM_PARAMS, sent);
    QStringList problems;
    if (!refused.isEmpty()) {
        QStringList values;
        for (const psf::Difference &d : refused)
            values << QStringLiteral("%1 = %2 (it has %3)")
                          .arg(d.name, d.fromFile,
                               d.index < 0 ? QStringLiteral("no such entry") : d.current);
        problems << QStringLiteral("the controller did not take %1: %2")
                        .arg(plural(refused.size(), "value", "values"), values.join(", "));
    }
    // Unknown names make the result NotTaken even when the values that were sent have been
    // accepted.
    if (!sent.unknown.isEmpty()) {
        QStringList names;
        for (const psf::Record &r : sent.unknown)
            names << r.name;
        problems
            << QStringLiteral("not known to the controller, not sent: %1").arg(names.join(", "));
    }
    if (!problems.isEmpty())
        return finish(NotTaken, problems.join(QStringLiteral("; ")));
    if (!sent.differing.isEmpty())
        say(QStringLiteral("%1 sent; the controller's set holds them now (digest checked)")
                .arg(plural(sent.differing.size(), "value", "values")));
    finish(Confirmed, QString());
}

void ParamScript::finish(int exitCode, const QString &reason) {
    // The first outcome stands. Done is set before the signal goes out, so nothing set off by it
    // can end the run again.
    if (phase == Phase::Done)
        return;
    phase = Phase::Done;
    code = exitCode;
    why = reason;
    deadline.stop();
    connectLimit.stop();
    settle.stop();
    Q_EMIT finished(code, why);
}

QString printable(const QString &text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const QChar::Category kind = c.category();
        if (kind == QChar::Other_Control || kind == QChar::Separator_Line ||
            kind == QChar::Separator_Paragraph)
            out += c.unicode() <= 0xFF
                       ? QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'))
                       : QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

int runFromCommandLine(const QStringList &arguments) {
    // Names and values come from the file, the controller and the command line: none of them
    // may move the terminal's cursor, change its colours or break the one line of a reason.
    const auto fail = [](int status, const QString &text) {
        std::fprintf(stderr, "mountrix_remote: %s\n", printable(text).toLocal8Bit().constData());
        return status;
    };
    QString error;
    const std::optional<Options> options = parseOptions(arguments, error);
    if (!options)
        return fail(Usage, error);
    ctrl_session::CtrlSession session;
    ParamScript script(*options, session);
    script.print = [](const QString &line) {
        std::fprintf(stdout, "%s\n", printable(line).toLocal8Bit().constData());
        // Flushed so that a line shows at once even when the output goes to a pipe or file.
        std::fflush(stdout);
    };
    // Queued, because finish() may run inside start(), before exec(), when a direct exit() would
    // have no effect.
    QObject::connect(
        &script, &ParamScript::finished, QCoreApplication::instance(),
        [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    script.start();
    if (!script.done())
        QCoreApplication::exec();
    if (!script.done())
        return fail(Failed, QStringLiteral("the transfer was interrupted"));
    // The status comes from the script; the 0 given to exit() is not used.
    return script.exitCode() == Confirmed ? Confirmed : fail(script.exitCode(), script.reason());
}

} // namespace param_script
