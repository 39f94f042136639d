// The console's program start: the application object, the nine windows and the event loop,
// which runs until the main window closes or the system asks the console to end. With the
// options of a transfer from a script (param_script.h) it moves the controller's parameter set
// instead, without a window and without touching the console's settings.
#include "application.h"
#include "frame/guard.h"
#include "frame/platform_signals.h"
#include "links/param_script.h"
#include "telescope.h"

#include <QCoreApplication>

int main(int argc, char **argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (param_script::wanted(arguments)) {
        QCoreApplication script(argc, argv);
        return param_script::runFromCommandLine(arguments);
    }
    Application app(argc, argv);
    // SIGTERM and SIGINT end the console as closing its main window does, without a question.
    // Taken from here on: a request during the start is served once the event loop runs.
    platform::TTerminationSignals termination;
    static const guard::TReporter report = &Application::REPORT_ERROR;
    guard::CONNECT(&termination, &platform::TTerminationSignals::TERMINATION, &app, &END_ON_SIGNAL,
                   &report);
    const std::unique_ptr<TApp_Windows> windows = createWindows();
    windows->Main_View->show();
    return app.exec();
}
