#pragma once
// Counts one kind of the session's link changes, as a signal spy would count a signal of its
// own: a connection that has become live (Up), or a link that is down (Down: at the start and
// whenever a connection ends).
#include "links/ctrl_session.h"

#include <QObject>

namespace mrtest {

class LinkSpy {
public:
    enum Kind { Up, Down };
    LinkSpy(ctrl_session::CtrlSession &session, Kind kind) {
        using ctrl_session::LinkState;
        QObject::connect(&session, &ctrl_session::CtrlSession::linkChanged, &context,
                         [this, kind](LinkState state, LinkState previous) {
                             const bool up = state == LinkState::Connected &&
                                             previous == LinkState::NotConnected;
                             if (kind == Up ? up : state == LinkState::NotConnected)
                                 ++seen;
                         });
    }
    int count() const { return seen; }

private:
    QObject context;
    int seen = 0;
};

} // namespace mrtest
