#pragma once
// What the console knows of its controller link, as the state field and the lamp show it.
namespace ctrl_session {

enum class LinkState {
    NotConnected,  // no connection (or a connection attempt under way)
    Connected,     // connected and the controller reports
    NotResponding, // connected, but nothing has arrived for a while: commands that could move
                   // the mount are refused, Stop, releases and the emergency stop still go out
};

} // namespace ctrl_session
