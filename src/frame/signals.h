#pragma once
// Window message signals: windows notify each other by posting numbered messages to a window
// looked up by the name it registered. Delivery is a posted Qt event (asynchronous, handled
// later by the window thread, in posting order) whose type is the message number.
//
// Qt defines a function-like macro SIGNAL. Our routine of that name is declared and must be
// called with its name in parentheses, so that the macro does not expand:
//
//     (signals_::SIGNAL)("F_preselect", signals_::WM_NEXTPRE_MESSAGE, 0);
//
//     auto point = std::make_unique<signals_::Tpoint_data>();
//     point->RA = 54000; point->DE = -36000; point->SRC = signals_::SRCPRE;
//     (signals_::SIGNAL)("Main_view", signals_::WM_POINT_MESSAGE, std::move(point));
//
// The receiver registers itself once (signals_::ADD_HANDLE("Main_view", this)) and handles the
// numbers in its event() or customEvent() override:
//
//     bool TMain_View::event(QEvent *e) {
//         if (auto *msg = signals_::MESSAGE(e, signals_::WM_POINT_MESSAGE)) {
//             if (std::unique_ptr<signals_::Tpoint_data> p =
//             msg->TAKE_PAYLOAD<signals_::Tpoint_data>())
//                 ONCHAGENEXT(*p);
//             return true;
//         }
//         return QMainWindow::event(e);
//     }
//
// A payload travels owned by its event: the receiver takes it with TAKE_PAYLOAD, and whatever
// nobody took is freed with the event. A message to a name nobody registered, or to a window
// that no longer exists, is lost and its payload freed at once.
#include "button_flags.h"

#include <QEvent>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <variant>

namespace signals_ {

// Where a sky position came from.
enum TSRC : qint32 { SRCTCP = 0, SRCMAIN = 1, SRCMAN = 2, SRCPRE = 3, SRCLIST = 4 };

// A sky position with name and origin.
class Tpoint_data {
public:
    double RA = 0; // right ascension, arcseconds of angle, 0 <= RA < 1296000
    double DE = 0; // declination, arcseconds, -324000 .. +324000
    TSRC SRC = SRCTCP;
    QString NAME; // object name, may be empty
};

// An IO report from the controller: block number and its bits.
class TSig_data {
public:
    qint32 MESSAGE = 0;
    qint32 PARAM = 0;
};

// The manual window's button state: a set of the button flags below, and the speed 1..3.
class THWdata {
public:
    qint32 BUTTONS = 0;
    qint32 SPEED = 0;
};

// The button flags BPOINT … BCLREMR are in button_flags.h.

// Message numbers. They lie in Qt's user event range (1000 .. 65535).
constexpr quint32 WM_STATE_MESSAGE = 1024;
constexpr quint32 WM_DESTIN_MESSAGE = 1025;
constexpr quint32 WM_SUN_MESSAGE = 1026;
constexpr quint32 WM_RA_MESSAGE = 1027;
constexpr quint32 WM_DE_MESSAGE = 1028;
constexpr quint32 WM_GORA_MESSAGE = 1029;
constexpr quint32 WM_GODE_MESSAGE = 1030;
constexpr quint32 WM_TCP_MESSAGE = 1031;
constexpr quint32 WM_TCPDATA_MESSAGE = 1032;
constexpr quint32 WM_TARGET_MESSAGE = 1033;
constexpr quint32 WM_NEXTPRE_MESSAGE = 1034; // to "F_preselect": advance, parameter 0
constexpr quint32 WM_POINT_MESSAGE = 1035;   // Tpoint_data to "Main_view" / "F_preselect"
constexpr quint32 WM_STOP_MESSAGE = 1036;
constexpr quint32 WM_TRACK_MESSAGE = 1037;
constexpr quint32 WM_BUTTON_MESSAGE = 1038;
constexpr quint32 WM_POWER_MESSAGE = 1039;
constexpr quint32 WM_CAL_MESSAGE = 1040;
constexpr quint32 WM_HWPOINT_MESSAGE = 1041;
constexpr quint32 WM_SETPARAM_MESSAGE = 1042;
constexpr quint32 WM_DEMO_MESSAGE = 1043;
constexpr quint32 WM_IO_MESSAGE = 1044;
constexpr quint32 WM_PARK_MESSAGE = 1045;
constexpr quint32 WM_STATUS_MESSAGE = 1046;
constexpr quint32 WM_FLIP_MESSAGE = 1047;
constexpr quint32 WM_UNPARK_MESSAGE = 1048;
constexpr quint32 WM_UNFLIP_MESSAGE = 1049;
constexpr quint32 WM_FLIP_RANGE = 1050;
constexpr quint32 WM_NO_FLIP_MESSAGE = 1051;
constexpr quint32 WM_EMERGENCY_STOP = 1052; // to "Main_view" (1 stop, 0 release), "Emergency"
constexpr quint32 WM_GUIDE_MESSAGE = 1053;
constexpr quint32 WM_ASCOM_MESSAGE = 1054;
constexpr quint32 WM_SIG_IN_MESSAGE = 1055;
constexpr quint32 WM_JOY_MESSAGE = 1056;
constexpr quint32 WM_IO_SET_MESSAGE = 1057;
constexpr quint32 WM_IO_IN_MESSAGE = 1058; // TSig_data to "IO_Control"
constexpr quint32 WM_CLOSE = 1059;

constexpr quint32 WM_FIRST = WM_STATE_MESSAGE;
constexpr quint32 WM_LAST = WM_CLOSE;

// One registration: the name and the window's handle (the object's address). OBJ follows the
// object and becomes null when it is destroyed, so a stale handle is never posted to.
struct WH {
    QString NAME;
    quint64 HNDL = 0;
    QPointer<QObject> obj;
};

// The registrations in order of registration; the program never removes entries.
const QList<WH> &registrations();

// Appends a registration; registering a name again keeps both, the later one wins.
void ADD_HANDLE(const QString &NAME, QObject *WINDOW);

// Forgets every registration (tests that need a table of their own start with it).
void clearHandles();

using TPayload = std::variant<std::monostate, std::unique_ptr<Tpoint_data>,
                              std::unique_ptr<TSig_data>, std::unique_ptr<THWdata>>;

// The posted message: type() is the message number, PARAM() the first message parameter (for a
// payload message the payload's address, as the senders of the original message scheme put it).
class TMessageEvent : public QEvent {
public:
    TMessageEvent(quint32 SIGNAL, qint64 PARAM, TPayload payload);
    ~TMessageEvent() override;

    quint32 MESSAGE() const { return quint32(type()); }
    qint64 PARAM() const { return param; }

    // The payload if it is of class T and nobody took it yet; ownership passes to the caller.
    template <class T> std::unique_ptr<T> takePayload() {
        if (auto *p = std::get_if<std::unique_ptr<T>>(&payload))
            return std::move(*p);
        return nullptr;
    }

private:
    qint64 param;
    TPayload payload;
};

// The event as a window message with the number SIGNAL, or null when it is something else.
TMessageEvent *MESSAGE(QEvent *e, quint32 SIGNAL);
// The event as any window message, or null.
TMessageEvent *MESSAGE(QEvent *e);

// Posts message SIGNAL with parameter PARAM to the window registered last under WINDOW (exact,
// case-sensitive name) and returns at once. Call as (signals_::SIGNAL)(...), see above.
void(SIGNAL)(const QString &WINDOW, quint32 SIGNAL, qint64 PARAM);
void(SIGNAL)(const QString &WINDOW, quint32 SIGNAL, std::unique_ptr<Tpoint_data> DATA);
void(SIGNAL)(const QString &WINDOW, quint32 SIGNAL, std::unique_ptr<TSig_data> DATA);
void(SIGNAL)(const QString &WINDOW, quint32 SIGNAL, std::unique_ptr<THWdata> DATA);

} // namespace signals_
