#pragma once
// Guarded event handlers. Qt does not support exceptions passing through its signal machinery:
// every handler is connected through CONNECT, which catches what the handler throws and hands
// the text to the error reporter that its owner holds (the message box in the program, a
// recorder in tests). The application's own catch stays as the last resort.
#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

namespace guard {

// Receives the text of an exception that left a handler.
using TReporter = std::function<void(const QString &)>;

// Runs body; an exception leaving it goes to report (or to the log when report is empty).
template <class Body> void RUN(const TReporter &report, Body &&body) noexcept {
    QString text;
    try {
        std::forward<Body>(body)();
        return;
    } catch (const std::exception &error) {
        text = QString::fromLocal8Bit(error.what());
    } catch (...) {
        text = QStringLiteral("Unknown error");
    }
    try {
        if (report)
            report(text);
        else
            qWarning("%s", qPrintable(text));
    } catch (...) {
        qWarning("%s", qPrintable(text)); // a reporter that throws is not let through either
    }
}

// connect(sender, signal, receiver, handler) with the handler guarded. handler is a member
// function of the receiver or a callable; it may take the signal's arguments or none.
// report is read at every call, so its owner may replace it later; it must live as long as
// the receiver (a member of the receiver, or static).
template <class Sender, class SignalClass, class... SigArgs, class Receiver, class Handler>
QMetaObject::Connection CONNECT(Sender *sender, void (SignalClass::*signal)(SigArgs...),
                                Receiver *receiver, Handler handler, const TReporter *report) {
    return QObject::connect(sender, signal, receiver, [receiver, handler, report](SigArgs... args) {
        RUN(*report, [&] {
            if constexpr (std::is_invocable_v<Handler, Receiver *, SigArgs...>)
                std::invoke(handler, receiver, args...);
            else if constexpr (std::is_invocable_v<Handler, Receiver *>)
                std::invoke(handler, receiver);
            else if constexpr (std::is_invocable_v<Handler, SigArgs...>)
                std::invoke(handler, args...);
            else
                std::invoke(handler);
        });
    });
}

} // namespace guard
