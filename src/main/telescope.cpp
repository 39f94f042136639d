#include "telescope.h"

#include "application.h"
#include "frame/system_init.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLocale>
#include <QTimer>

#include <clocale>
#include <exception>

TMain_View *Main_View = nullptr;

TMain_View::TMain_View(QWidget *parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("Main_View"));
    Main_View = this;
    FormCreate();
}

void TMain_View::FormCreate() {
    // Numbers in texts and files use "." whatever the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(QLocale::c());

    system_init::DEFAULT_NAME = QStringLiteral("mountrix_remote.ini");
    try {
        system_init::INIT();
    } catch (const std::exception &error) {
        // The parameter file could not be written: the console runs on with its defaults and
        // says so once the event loop runs.
        const QString text = QString::fromLocal8Bit(error.what());
        QTimer::singleShot(0, qApp, [text] { Application::REPORT_ERROR(text); });
    }
}

void TMain_View::closeEvent(QCloseEvent *event) {
    QMainWindow::closeEvent(event);
    if (event->isAccepted())
        QCoreApplication::quit();
}

TMain_View::~TMain_View() {
    if (Main_View == this)
        Main_View = nullptr;
}
