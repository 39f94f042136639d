// The console's program start: the application object, the nine windows and the event loop,
// which runs until the main window closes or the system asks the console to end.
#include "application.h"
#include "frame/guard.h"
#include "frame/platform_signals.h"
#include "telescope.h"

int main(int argc, char **argv) {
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
