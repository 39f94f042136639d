#pragma once
// indi_mountrix_telescope: the mount controller as an INDI telescope, for KStars/Ekos, PHD2
// and every other INDI client. The base class gives the standard properties, the TCP
// connection's host and port, the park state file and the configuration file; this class maps
// them onto the controller's messages (ctrl_protocol.h) through the link's rules
// (driver_link.h), and the controller's reports back onto the properties.
//
// Coordinates: EQUATORIAL_EOD_COORD is the apparent place of date (JNow), converted from and
// to the equinox the controller speaks (the switch MOUNT_EQUINOX, J2000 by default).
#include "driver_link.h"
// Before libindi, whose headers define J2000 as a macro.
#include "sky/equinox.h"

#include <libindi/indiguiderinterface.h>
#include <libindi/inditelescope.h>

#include <QString>

#include <optional>

namespace mountrix_indi {

class MountrixTelescope : public INDI::Telescope, public INDI::GuiderInterface {
public:
    MountrixTelescope();

    const char *getDefaultName() override;
    bool initProperties() override;
    bool updateProperties() override;
    void ISGetProperties(const char *dev) override;
    bool ISNewNumber(const char *dev, const char *name, double values[], char *names[],
                     int n) override;
    bool ISNewSwitch(const char *dev, const char *name, ISState *states, char *names[],
                     int n) override;

protected:
    bool Handshake() override;
    bool Disconnect() override;
    void TimerHit() override;
    bool ReadScopeStatus() override;
    bool Goto(double ra, double dec) override;
    bool Sync(double ra, double dec) override;
    bool Abort() override;
    bool MoveNS(INDI_DIR_NS dir, TelescopeMotionCommand command) override;
    bool MoveWE(INDI_DIR_WE dir, TelescopeMotionCommand command) override;
    bool SetSlewRate(int index) override;
    bool Park() override;
    bool UnPark() override;
    bool SetTrackEnabled(bool enabled) override;
    bool updateLocation(double latitude, double longitude, double elevation) override;
    bool updateTime(ln_date *utc, double utcOffset) override;
    bool saveConfigItems(FILE *fp) override;

    IPState GuideNorth(uint32_t ms) override;
    IPState GuideSouth(uint32_t ms) override;
    IPState GuideEast(uint32_t ms) override;
    IPState GuideWest(uint32_t ms) override;

private:
    // The connection.
    bool writeMessage(const QByteArray &message);
    static void onReadable(int fd, void *self);
    void readConnection();
    void loseConnection(bool reset);
    void adopt(int fd, bool own);
    void keepConnecting();
    int startAttempt() const;
    void endAttempt();
    void noteFailure();
    bool waitForController();
    // The controller's messages.
    void handle(const DriverLink::Received &received);
    void askForSite();
    void onParameters(const QByteArray &packet);
    void takeSite();
    std::optional<double> controllerAngle(const char *name, const char *shortName) const;
    void onPosition(const ctrl_protocol::TPosition &position);
    void onAlert(const ctrl_protocol::TAlert &alert);
    void onSilent();
    // Commands.
    bool sendPosition(double ra, double dec, bool calibrate);
    bool refuseUnlessSent(Sent result, const char *what);
    bool motion(quint16 direction, TelescopeMotionCommand command);
    IPState pulse(quint16 direction, uint32_t ms);
    static void onPulseEndNs(void *self);
    static void onPulseEndWe(void *self);
    void endPulse(int axis);
    void endPulses();
    // The properties the base class has no place for.
    void initOwnProperties();
    void publish();
    void publishAlerts();
    // ANSWER: a client asked, and is told the state even when it has not changed.
    void publishEmergency(bool answer = false);
    void setText(int index, const QString &text);
    void refuse(const QString &why);

    DriverLink link;
    bool mountSpeaksJNow() const;

    // Connection upkeep.
    int failures = 0;
    qint64 retryAt = 0;
    int readCallback = -1;
    bool ownSocket = false; // PortFD is ours (made again here), not the TCP plugin's
    int attemptFd = -1;     // a connection attempt under way
    qint64 attemptAt = 0;
    bool equinoxLoaded = false;

    // What the reports said last.
    bool haveReport = false;
    bool parkKnown = false;
    qint32 mountState = ctrl_protocol::CTRL_STOP;
    double reportRa = 0; // hours, apparent place of date
    double reportDec = 0;
    quint8 targetBits = 0;
    bool sunAlert = false;
    bool horizonAlert = false;
    bool flipPassed = false;
    bool rangeStop = false;
    QString refusal; // the controller's refusal of the last go-to, empty when none
    // The controller's parameter set, asked for once per connection for its site.
    bool siteAsked = false;
    int siteRepeats = 0;
    ctrl_protocol::TParamExchange paramExchange;
    params::PARAM_LIST_T controllerParams;
    int controllerParamCount = 0;
    double shownLst = -1; // hours, as last sent
    int speed = 2;        // manual speed 1..3
    quint16 pulseDirections = 0;
    int pulseTimer[2] = {-1, -1}; // NS, WE
    quint16 pulseDirection[2] = {0, 0};

    ISwitch equinoxS[2];
    ISwitchVectorProperty equinoxSp;
    ILight alertL[5];
    ILightVectorProperty alertLp;
    ISwitch emergencyS[2];
    ISwitchVectorProperty emergencySp;
    IText statusT[3]{};
    ITextVectorProperty statusTp;
    INumber lstN[1];
    INumberVectorProperty lstNp;
};

} // namespace mountrix_indi
