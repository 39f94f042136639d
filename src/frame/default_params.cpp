// The console's own parameters with their defaults, in the order of the parameter file and of
// the editor's rows.
#include "params.h"
#include "system_init.h"

namespace params {

void INIT_PARAM() {
    const QString yesNo = QStringLiteral("Yes;No");
    const QString onOff = QStringLiteral("On;Off");
    PARAM_ADD("Window_State", "Normal", "Window", "Maximized;Minimized;Normal", "");
    PARAM_ADD("Window_Border", "Sizeable", "Window", "None;Sizeable", "");
    PARAM_ADD("Window_Scale", "Yes", "Window", yesNo, "");
    PARAM_ADD("Manual_Button", "Yes", "Window", yesNo, "");
    PARAM_ADD("Object_Button", "Yes", "Window", yesNo, "");
    PARAM_ADD("PreSelect_Button", "Yes", "Window", yesNo, "");
    PARAM_ADD("Hardware_Button", "No", "Window", yesNo, "");
    PARAM_ADD("Auto_save", "Yes", "Window", yesNo, "");
    PARAM_ADD("Emergency_Button", "No", "Window", yesNo, "");
    PARAM_ADD("TCP_show", "On", "connect", onOff, "");
    PARAM_ADD("DT_off", "10", "connect", "", "mil sec");
    PARAM_ADD("Run_Priority", "3", "param", "1;2;3;4", "#");
    PARAM_ADD("Lock_Color", "$0000FF00", "Window", "", "color");
    PARAM_ADD("Lock_Sound", system_init::EXTEND_PATH("ding.wav"), "Window", "", "path");
    PARAM_ADD("Warn_Color", "$000000FF", "Window", "", "color");
    PARAM_ADD("Horizon_Sound", system_init::EXTEND_PATH("Windows XP Hardware Fail.wav"), "Window",
              "", "path");
    PARAM_ADD("Flip_Color", "$0000FFFF", "Window", "", "color");
    PARAM_ADD("Sun_Sound", system_init::EXTEND_PATH("Windows XP Battery Critical.wav"), "Window",
              "", "path");
    PARAM_ADD("Warn_Time", "5", "Window", "", "sec");
    PARAM_ADD("Long", "6d57'57\"", "location", "", "");
    PARAM_ADD("Lat", "52d24'54\"", "location", "", "");
    PARAM_ADD("View_Eq", "No", "param", yesNo, "");
    PARAM_ADD("Scope_View", "Off", "param", onOff, "");
    PARAM_ADD("Preselect_Delay", "0", "param", "", "sec");
    PARAM_ADD("TCP_Remote_Port", "10000", "connect", "", "#");
    PARAM_ADD("TCP_Remote_Host", "127.0.0.1", "connect", "", "IP addr");
    PARAM_ADD("TCP_Server", "On", "connect", onOff, "");
    PARAM_ADD("TCP_Server_Port", "10001", "connect", "", "#");
    PARAM_ADD("TCP_Clients", "127.0.0.1", "connect", "", "IP addr");
    PARAM_ADD("TCP_MaxConn", "2", "connect", "", "#");
    PARAM_ADD("Object_File", "objects.lst", "Objects", "", "path");
    // The last entry of the Window section: deep red on black, for the dark.
    PARAM_ADD("Night_View", "No", "Window", yesNo, "");
    // The observing list passes over entries closer to the Sun than this after a lock.
    PARAM_ADD("Sun_Distance", "15", "param", "", "deg");
    // The language file: empty follows the system's language.
    PARAM_ADD("Language", "", "Window", "", "path");
    // The equinox of the controller's coordinates: J2000 as the catalogues, or the apparent
    // place of date; the planetarium's telescope entry follows it.
    PARAM_ADD("Mount_Equinox", "J2000", "Remote", "J2000;JNow", "");
}

} // namespace params
