// mountrix_sim: the mount-controller simulator, a headless peer for the console.
#include "frame/platform_signals.h"
#include "sim_options.h"
#include "sim_server.h"

#include <QCoreApplication>

#include <cstdio>

// The order of the objects matters: options and server must outlive the event loop, because the
// signal handler below uses both by reference.
int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("mountrix_sim"));

    sim::TSimOptions options;
    QString message;
    // A request for the version comes back as HELP too, so its text goes to stdout with exit code
    // 0. Bad usage ends with 2, which keeps it apart from the 1 of a failed start or save.
    switch (sim::parseOptions(QCoreApplication::arguments(), options, message)) {
    case sim::TParseResult::HELP:
        std::fputs(message.toLocal8Bit().constData(), stdout);
        return 0;
    case sim::TParseResult::ERROR:
        std::fprintf(stderr, "mountrix_sim: %s\n(see --help)\n", message.toLocal8Bit().constData());
        return 2;
    case sim::TParseResult::OK:
        break;
    }

    sim::TSimServer server(options);
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "mountrix_sim: %s\n", error.toLocal8Bit().constData());
        return 1;
    }
    // SIGTERM and SIGINT: the parameter file is saved, when there is one, and the program ends.
    platform::TTerminationSignals termination;
    // QCoreApplication::exit() only ends the event loop, and its argument becomes the value
    // app.exec() returns: 0 after a good save, 1 after a failed one.
    QObject::connect(&termination, &platform::TTerminationSignals::termination, &app,
                     [&](int signo) {
                         QString why;
                         const bool saved = server.saveParams(&why);
                         if (!saved)
                             std::fprintf(stderr, "mountrix_sim: cannot save %s: %s\n",
                                          options.paramFile.toLocal8Bit().constData(),
                                          why.toLocal8Bit().constData());
                         std::fprintf(stderr, "mountrix_sim: ended by signal %d\n", signo);
                         std::fflush(stderr);
                         QCoreApplication::exit(saved ? 0 : 1);
                     });
    // The bound port matters when the system chose it (--port 0).
    std::printf("mountrix_sim listening on %s:%u\n", options.HOST.toLocal8Bit().constData(),
                unsigned(server.PORT()));
    // A piped stdout is buffered in blocks, so without the flush a reader waiting for the port
    // would see nothing while the loop runs.
    std::fflush(stdout);
    return app.exec();
}
