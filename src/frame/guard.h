#pragma once
// Guarded event handlers. Qt does not support exceptions passing through its signal machinery:
// every handler is connected through CONNECT, which catches what the handler throws and hands
// the text to the error reporter that its owner holds (the message box in the program, a
// recorder in tests). The application's own catch stays as the last resort.
#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace guard {

// Receives the text of an exception that left a handler.
using TReporter = std::function<void(const QString &)>;

// Runs body; an exception leaving it goes to report (or to the log when report is empty).
template <class Body> void run(const TReporter &report, Body &&body) noexcept {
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

namespace detail {

// Calls handler with the receiver (for a member function) and the first N signal arguments,
// for the largest N it accepts: a handler may ignore trailing arguments, as Qt's own slots may
// (and must ignore a signal's private tag).
template <class Handler, class Receiver, class Tuple, size_t... I>
constexpr bool invocable(std::index_sequence<I...>) {
    if constexpr (std::is_member_function_pointer_v<Handler>)
        return std::is_invocable_v<Handler, Receiver *, std::tuple_element_t<I, Tuple>...>;
    else
        return std::is_invocable_v<Handler, std::tuple_element_t<I, Tuple>...>;
}

template <size_t N, class Handler, class Receiver, class Tuple>
void invokePrefix(const Handler &handler, Receiver *receiver, Tuple &args) {
    if constexpr (invocable<Handler, Receiver, Tuple>(std::make_index_sequence<N>())) {
        [&]<size_t... I>(std::index_sequence<I...>) {
            if constexpr (std::is_member_function_pointer_v<Handler>)
                std::invoke(handler, receiver, std::get<I>(args)...);
            else
                std::invoke(handler, std::get<I>(args)...);
        }
        (std::make_index_sequence<N>());
    } else {
        static_assert(N > 0, "the handler takes none of the signal's arguments");
        if constexpr (N > 0)
            invokePrefix<N - 1>(handler, receiver, args);
    }
}

} // namespace detail

// connect(sender, signal, receiver, handler) with the handler guarded. handler is a member
// function of the receiver or a callable; it may take the signal's arguments or fewer.
// report is read at every call, so its owner may replace it later; it must live as long as
// the receiver (a member of the receiver, or static). A handler that may open a dialog is
// connected queued when its signal can come from a timer or a socket handler.
template <class Sender, class SignalClass, class... SigArgs, class Receiver, class Handler>
QMetaObject::Connection connect(Sender *sender, void (SignalClass::*signal)(SigArgs...),
                                Receiver *receiver, Handler handler, const TReporter *report,
                                Qt::ConnectionType type = Qt::AutoConnection) {
    return QObject::connect(
        sender, signal, receiver,
        [receiver, handler, report](SigArgs... args) {
            run(*report, [&] {
                std::tuple<SigArgs &...> all(args...);
                detail::invokePrefix<sizeof...(SigArgs)>(handler, receiver, all);
            });
        },
        type);
}

} // namespace guard
