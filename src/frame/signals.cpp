#include "signals.h"

#include <QCoreApplication>

namespace signals_ {

namespace {

// Every window that can be posted to, by name (ADD_HANDLE).
QList<WH> WIN_HND;

// The registration that wins for NAME: the last one, exact and case-sensitive.
const WH *lastEntry(const QString &NAME) {
    for (auto it = WIN_HND.crbegin(); it != WIN_HND.crend(); ++it)
        if (it->NAME == NAME)
            return &*it;
    return nullptr;
}

// The handle registered last under NAME, or 0 when there is none or that window no longer
// exists (its address may since belong to another object).
quint64 HANDLE(const QString &NAME) {
    const WH *entry = lastEntry(NAME);
    return entry && entry->obj ? entry->HNDL : 0;
}

void post(const QString &WINDOW, quint32 SIGNAL, qint64 PARAM, TPayload payload) {
    const quint64 handle = HANDLE(WINDOW);
    if (handle == 0)
        return; // lost without a report; the payload is freed here
    // HANDLE vouched that the object lives (one thread, nothing ran since).
    auto *target = reinterpret_cast<QObject *>(quintptr(handle));
    // The event owns the payload from now on; Qt deletes the event after delivery, or with the
    // receiver if that is destroyed first.
    QCoreApplication::postEvent(target, new TMessageEvent(SIGNAL, PARAM, std::move(payload)));
}

template <class T> qint64 address(const std::unique_ptr<T> &p) {
    return qint64(reinterpret_cast<quintptr>(p.get()));
}

} // namespace

void ADD_HANDLE(const QString &NAME, QObject *WINDOW) {
    WIN_HND.append(WH{NAME, quint64(reinterpret_cast<quintptr>(WINDOW)), WINDOW});
}

const QList<WH> &registrations() {
    return WIN_HND;
}

void clearHandles() {
    WIN_HND.clear();
}

TMessageEvent::TMessageEvent(quint32 SIGNAL, qint64 PARAM, TPayload payload)
    : QEvent(QEvent::Type(SIGNAL)), param(PARAM), payload(std::move(payload)) {}

TMessageEvent::~TMessageEvent() = default;

TMessageEvent *MESSAGE(QEvent *e) {
    if (!e || quint32(e->type()) < WM_FIRST || quint32(e->type()) > WM_LAST)
        return nullptr;
    return dynamic_cast<TMessageEvent *>(e);
}

TMessageEvent *MESSAGE(QEvent *e, quint32 SIGNAL) {
    if (!e || quint32(e->type()) != SIGNAL)
        return nullptr;
    return MESSAGE(e);
}

void(SIGNAL)(const QString &WINDOW, quint32 SIGNAL, qint64 PARAM) {
    post(WINDOW, SIGNAL, PARAM, std::monostate{});
}

void(SIGNAL)(const QString &WINDOW, quint32 SIGNAL, std::unique_ptr<Tpoint_data> DATA) {
    const qint64 param = address(DATA);
    post(WINDOW, SIGNAL, param, std::move(DATA));
}

void(SIGNAL)(const QString &WINDOW, quint32 SIGNAL, std::unique_ptr<TSig_data> DATA) {
    const qint64 param = address(DATA);
    post(WINDOW, SIGNAL, param, std::move(DATA));
}

void(SIGNAL)(const QString &WINDOW, quint32 SIGNAL, std::unique_ptr<THWdata> DATA) {
    const qint64 param = address(DATA);
    post(WINDOW, SIGNAL, param, std::move(DATA));
}

} // namespace signals_
