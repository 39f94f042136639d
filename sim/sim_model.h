#pragma once
// The simulated German equatorial mount: two axes, a pier side, a clock and the controller's
// reactions to the console's commands. Pure logic on simulated time: the server advances it
// and sends what it puts into its outbox.
//
// Units: angles in arcseconds (full circle 1296000), rates in degrees per second, time in
// simulated seconds.
//
// Axes. Axis 1 (AXIS_A) is the hour-angle axis, kept in [-648000, 648000). Axis 2 (AXIS_D)
// is the declination axis, run past the pole for the flipped side:
//   normal side  (object east of the meridian):  A = HA,          D = Dec
//   flipped side (object west of the meridian):  A = HA - 12 h,   D = 180 deg - Dec
// A meridian flip therefore turns axis 1 by 12 h and takes axis 2 through the pole (D = 90
// deg). Slews move both axes at once, each at the slew rate.
#include "links/ctrl_protocol.h"
#include "sim_sky.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <functional>

namespace sim {

struct TMountSettings {
    double LAT = 188694;     // 52d24'54", north positive
    double LONG = 25077;     // 6d57'57", east positive
    double slewRate = 4;     // degrees per second, both axes
    double horizon = 0;      // degrees: go-tos below it are refused
    bool sunCheck = true;    // refuse go-tos near the Sun
    double sunLimit = 15;    // degrees
    double limit = 10;       // degrees past the meridian where tracking stops
    double flipRange = 15;   // the flip range begins this many degrees before the limit
    bool autoFlip = false;   // flip by itself at the limit instead of stopping
    double parkDec = 324000; // park position: hour angle 0, this declination, normal side
    bool ioLoop = false;     // output bit n of a block drives its input bit n+1
};

// Sidereal angle per simulated second: 360.98564736629 degrees per day, in arcseconds.
constexpr double SIDEREAL_RATE = 360.98564736629 * 3600.0 / 86400.0;
// Manual speeds 1, 2, 3 in degrees per second.
constexpr std::array<double, 3> MANUAL_RATES = {0.25, 1.0, 4.0};
// IO blocks 1..MAX_IO_BLOCK are kept; others are ignored.
constexpr int MAX_IO_BLOCK = 32;

class TMount {
public:
    TMount(const TMountSettings &settings_, double startJd);

    void setSettings(const TMountSettings &settings_);
    const TMountSettings &settings() const { return settings_; }
    void setSunSource(TSunSource source) { sun = std::move(source); }
    // Called with a line of text for every event worth logging (--verbose).
    void setLog(std::function<void(const QString &)> log) { logger = std::move(log); }

    // Runs the mount for the given simulated seconds (split into short steps).
    void advance(double seconds);

    // A decoded console message; non-mount messages (parameter exchange) are ignored here.
    void HANDLE(const ctrl_protocol::TConsoleMsg &msg);

    // Commands (positions in arcseconds).
    void goTo(double ra, double dec);
    void track();
    void stop();
    void park();
    void unpark();
    void flip(bool toFlipped); // Flip: true, UnFlip: false
    void calibrate(double ra, double dec);
    void calibrateRef();
    void MANUAL(quint16 buttons, quint16 speed);
    void emergency(bool stop);
    void ioDirection(quint16 block, quint16 mask);
    void ioSet(quint16 block, quint16 bits);

    // Controller messages produced since the last call (alerts, IO and emergency reports).
    QList<QByteArray> takeOutbox();
    // The position report for now.
    QByteArray positionReport() const;
    // Reports that tell a newly connected console the states it cannot know yet (target and
    // flip state always, so that a console that saw them set earlier sees them end).
    QList<QByteArray> greeting() const;

    double jd() const;
    double LST() const; // local sidereal time, arcseconds
    double ha() const;  // hour angle of the telescope, [-648000, 648000)
    double RA() const;  // telescope RA, [0, 1296000)
    double DEC() const; // telescope Dec
    bool flipped() const { return flipped_; }
    qint32 state() const { return state_; }
    bool tracking() const { return tracking_; }
    quint8 targetBits() const { return targetBits_; } // MSG_LOCK | MSG_PARK | MSG_FLRNG
    bool sunAlert() const { return sunAlert_; }
    quint16 ioBits(quint16 block) const; // outputs and inputs of a block as reported

private:
    struct TGoal {
        bool trackRa = true; // hold RA (follows the sky) or hour angle (fixed)
        double pos = 0;      // RA or hour angle
        double DEC = 0;
        bool flipped = false;
    };
    enum class TFinish { TRACK, StopOrTrack, PARK };

    void step(double dt);
    void moveToGoal(double dt);
    void moveManual(double dt);
    void meridian(double haBefore);
    void arrive();
    void startSlew(const TGoal &goal, qint32 slewState, TFinish finish);
    void stopMotion();
    void setBits(quint8 bits, bool on);
    void publishStates();
    void ioUpdate(int block);
    void log(const QString &text) const;
    bool blocked(const char *command) const;
    void skyToAxes(double ha, double dec, bool side, double &a, double &d) const;

    TMountSettings settings_;
    TSunSource sun;
    std::function<void(const QString &)> logger;
    double startJd;
    double elapsed = 0; // simulated seconds since start

    double axisA = 0;
    double axisD = 324000; // at the pole, normal side
    bool flipped_ = false;
    qint32 state_ = ctrl_protocol::CTRL_STOP;
    bool tracking_ = false;
    bool rangeStopped = false; // stopped at the limit: the flip range stays on show
    bool slewing = false;
    TGoal goal;
    TFinish finish = TFinish::TRACK;
    bool trackAfterFlip = false;
    quint16 manualDirs = 0;
    double manualRate = 0;

    quint8 targetBits_ = 0;
    quint8 reportedTargetBits = 0;
    bool reportedFlipped = false;
    bool sunAlert_ = false;

    std::array<quint16, MAX_IO_BLOCK + 1> ioDir{};
    std::array<quint16, MAX_IO_BLOCK + 1> ioOut{};
    std::array<quint16, MAX_IO_BLOCK + 1> ioIn{};

    QList<QByteArray> outbox;
};

} // namespace sim
