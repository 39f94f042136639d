// The console's program start: the application object, the nine windows and the event loop,
// which runs until the main window closes.
#include "application.h"
#include "telescope.h"

int main(int argc, char **argv) {
    Application app(argc, argv);
    TApp_Windows windows = CREATE_WINDOWS();
    windows.Main_View->show();
    return app.exec();
}
