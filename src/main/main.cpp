// The console's program start: the application object, the nine windows and the event loop,
// which runs until the main window closes or the system asks the console to end. With the
// options of a transfer from a script (param_script.h) it moves the controller's parameter set
// instead, without a window and without touching the console's settings. --help and --version
// answer without a window as well.
#include "application.h"
#include "frame/guard.h"
#include "frame/platform_signals.h"
#include "links/param_script.h"
#include "telescope.h"

#include <QCoreApplication>
#include <QList>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int NO_DISPLAY = 2; // the exit status of a start without a window system

const char USAGE[] =
    "Usage: mountrix_remote [-iFOLDER/FILE] [-dFOLDER]\n"
    "       mountrix_remote --controller HOST[:PORT] --save-params FILE [--timeout SECONDS]\n"
    "       mountrix_remote --controller HOST[:PORT] --load-params FILE [--dry-run]\n"
    "                       [--timeout SECONDS]\n"
    "       mountrix_remote --help | --version\n"
    "\n"
    "The remote console of a computer-controlled telescope mount.\n"
    "\n"
    "  -iFOLDER/FILE  the parameter file (an empty FILE: mountrix_remote.ini)\n"
    "  -dFOLDER       the base of the documents folder (Mountrix/ is added)\n"
    "\n"
    "The controller's parameter set from a script, without a window:\n"
    "  --controller HOST[:PORT]  the controller (port 10000 unless given; [IPv6]:PORT)\n"
    "  --save-params FILE        fetch the set and write it to FILE\n"
    "  --load-params FILE        send the values of FILE that differ from the set\n"
    "  --dry-run                 with --load-params: print the differences, send nothing\n"
    "  --timeout SECONDS         bound the whole run (default 60)\n"
    "Exit status: 0 confirmed, 1 not taken, 2 usage, 3 file, 4 unreachable, 5 timeout,\n"
    "6 damaged set, 7 link lost, 8 other.\n"
    "\n"
    "  --help                    show this help\n"
    "  --version                 show the version\n";

// Each argument that is exactly NAME; the console's own options are letters after "-".
bool given(const QStringList &arguments, const char *name) {
    return arguments.mid(1).contains(QLatin1String(name));
}

// Without any of these the toolkit has no window system to open the windows on, and would end
// the program with an abort and a page of advice.
bool displayNamed() {
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (!qEnvironmentVariableIsEmpty(name))
            return true;
    return false;
}

void sayNoDisplay() {
    std::fputs("mountrix_remote: no display to open the windows on (neither DISPLAY nor "
               "WAYLAND_DISPLAY is set, or the window system named cannot be used; "
               "QT_QPA_PLATFORM=offscreen runs without one)\n",
               stderr);
    std::fflush(stderr);
}

// While the application object starts: a window system that cannot be used (a DISPLAY that
// does not answer, a QT_QPA_PLATFORM that is not there) ends the start with the one line and
// the usage status instead of an abort. The toolkit's other messages of the start are held
// back until it has succeeded, then passed on as they came: on failure they would only repeat
// the line at length.
struct HeldMessage {
    QtMsgType type;
    QByteArray category, file, function;
    int line;
    QString text;
};
QList<HeldMessage> heldMessages;
QtMessageHandler previousHandler = nullptr;

void passHeldMessagesOn();

void startHandler(QtMsgType type, const QMessageLogContext &context, const QString &text) {
    // The toolkit's only fatal error of the start is the window system that cannot be used
    // ("... no Qt platform plugin could be initialized ..."); any other is passed on as it is.
    if (type == QtFatalMsg && text.contains(QLatin1String("platform plugin"))) {
        sayNoDisplay();
        std::_Exit(NO_DISPLAY);
    }
    if (type == QtFatalMsg) {
        passHeldMessagesOn();
        if (previousHandler)
            previousHandler(type, context, text);
        return;
    }
    heldMessages.append(
        {type, context.category, context.file, context.function, context.line, text});
}

void passHeldMessagesOn() {
    qInstallMessageHandler(previousHandler);
    for (const HeldMessage &m : std::as_const(heldMessages)) {
        const QMessageLogContext context(m.file.isNull() ? nullptr : m.file.constData(), m.line,
                                         m.function.isNull() ? nullptr : m.function.constData(),
                                         m.category.isNull() ? nullptr : m.category.constData());
        if (previousHandler)
            previousHandler(m.type, context, m.text);
    }
    heldMessages.clear();
}

} // namespace

int main(int argc, char **argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (given(arguments, "--help")) {
        std::fputs(USAGE, stdout);
        return 0;
    }
    if (given(arguments, "--version")) {
        std::printf("mountrix_remote %s\n", MR_VERSION);
        return 0;
    }
    if (param_script::wanted(arguments)) {
        QCoreApplication script(argc, argv);
        return param_script::runFromCommandLine(arguments);
    }
    if (!displayNamed()) {
        sayNoDisplay();
        return NO_DISPLAY;
    }
    previousHandler = qInstallMessageHandler(&startHandler);
    Application app(argc, argv);
    passHeldMessagesOn();
    // SIGTERM and SIGINT end the console as closing its main window does, without a question.
    // Taken from here on: a request during the start is served once the event loop runs.
    platform::TTerminationSignals termination;
    static const guard::TReporter report = &Application::reportError;
    guard::connect(&termination, &platform::TTerminationSignals::termination, &app, &endOnSignal,
                   &report);
    const std::unique_ptr<TApp_Windows> windows = createWindows();
    windows->Main_View->show();
    return app.exec();
}
