#pragma once
// The console side of the parameter-set exchange with the controller: the request, the
// incoming type-4 packets assembled into the controller's table and checked by their digest,
// and the paced sending of the edited entries. Built on the exchange functions of
// ctrl_protocol; owned by whoever owns the controller link, which hands it a send function.
//
// Receiving: REQUEST sends the request and waits at most ANSWER_MS for the controller's
// packets (the wait starts again with every packet). A set whose digest does not match is asked
// for again, at most MAX_REPEATS times. A complete set replaces REM_PARAMS and ARRIVED is
// emitted; an incomplete one (no answer, link lost, digest wrong every time) is dropped and
// FAILED says why. Entries of earlier sets that a new set does not mention stay.
//
// Sending: sendModified walks REM_PARAMS and sends every entry marked MODIFIED, each after its
// section line, then the digest line and the end packet. The gaps the controller expects on the
// wire are kept with a timer, so the event loop runs between packets: SECTION_GAP_MS after every
// packet of a section line, PACKET_GAP_MS after every packet of a parameter or digest line but
// its last, END_GAP_MS before the end packet, and STEP_MS between two lines. The controller's
// end packet without text before it asks for the entries again: they are sent again.
//
// The object line: while a transfer runs OBJECT_TEXT gives "Receiving parameters" or the
// sending progress ("Send parameters", then with one to three dots); afterwards the text the
// object line had when the transfer began (read through the owner's function).
#include "frame/guard.h"
#include "frame/params.h"
#include "links/ctrl_protocol.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

namespace param_transfer {

// Hands one 20-byte message to the controller link; false when it could not go out.
using SendFn = std::function<bool(const QByteArray &)>;
// The current text of the object line.
using TextFn = std::function<QString()>;

inline const QString RECEIVING_TEXT = QStringLiteral("Receiving parameters");
inline const QString SENDING_TEXT = QStringLiteral("Send parameters");
inline const QString NO_LINK_TEXT = QStringLiteral("Parameters: no link to the controller");
inline const QString NO_ANSWER_TEXT = QStringLiteral("Parameters: the controller does not answer");
inline const QString DIGEST_TEXT =
    QStringLiteral("Parameters: received damaged four times, given up");
inline const QString LINK_LOST_TEXT =
    QStringLiteral("Parameters: link to the controller lost during the transfer");

// The object line's texts of a transfer, in the operator's language (the English ones above
// until the console's language says otherwise).
struct TTexts {
    QString receiving = RECEIVING_TEXT;
    QString sending = SENDING_TEXT;
    QString noLink = NO_LINK_TEXT;
    QString noAnswer = NO_ANSWER_TEXT;
    QString digest = DIGEST_TEXT;
    QString linkLost = LINK_LOST_TEXT;
};

class TParamTransfer : public QObject {
    Q_OBJECT
public:
    static constexpr int ANSWER_MS = 10000;
    static constexpr int MAX_REPEATS = 3;
    static constexpr int SECTION_GAP_MS = 10;
    static constexpr int PACKET_GAP_MS = 50;
    static constexpr int END_GAP_MS = 100;
    static constexpr int STEP_MS = 10;

    TParamTransfer(SendFn send, TextFn currentLine, QObject *parent = nullptr);
    ~TParamTransfer() override;

    // Receives the text of an exception that left one of the transfer's timer handlers.
    guard::TReporter report;
    TTexts texts;

    // The controller's parameter set as last received (and as edited in place since).
    params::PARAM_LIST_T REM_PARAMS;
    int REM_PARAM_LEN = 0;

    // Requests the set. False (and FAILED) when the request could not be sent; a request while
    // one is waiting for its answer does nothing and gives true.
    bool request();
    // One message from the controller; everything but type 4 is ignored.
    void receive(const QByteArray &message);
    // The controller link went down: a transfer in progress ends with FAILED, and nothing of a
    // half-received set is kept.
    void linkLost();
    // Sends the modified entries of REM_PARAMS. While a send runs, another one follows it.
    void sendModified();

    bool receiving() const { return requesting; }
    bool sending() const { return sending_; }
    // Milliseconds the controller has to answer (tests shorten it).
    void setAnswerTimeout(int ms);

Q_SIGNALS:
    // A complete set with a matching digest has replaced REM_PARAMS.
    void arrived(const params::PARAM_LIST_T &table);
    // The text for the object line.
    void objectText(const QString &text);
    // A transfer ended without success; the object line has its text back already.
    void failed(const QString &message);
    // A send has finished: its digest and end packet are out (or nothing was modified).
    void sent();

private:
    void onAnswerTimeout();
    void onPacer();
    void onDigest(ctrl_protocol::TReceiveResult result);
    void endRequest(const QString &failure);
    void nextStep();
    void sendNextPacket();
    void endSend(const QString &failure);
    void saveObjectText();
    void showProgress();
    void restoreObjectText();
    void resetReceiver();

    struct TQueued {
        QByteArray packet;
        int waitAfterMs = 0;
    };

    SendFn send;
    TextFn currentLine;
    QString OBJ_SAVE;
    int MSG_COUNT = 0;

    ctrl_protocol::TParamExchange receiver;
    params::PARAM_LIST_T incoming; // the set being received
    int incomingLen = 0;
    bool collecting = false; // text of a set has come since its last end packet
    bool requesting = false;
    int repeats = 0;
    QTimer answerTimer;

    ctrl_protocol::TParamExchange sender;
    QList<TQueued> queue; // packets of the current line, in order
    bool lastStep = false;
    bool sending_ = false;
    bool sendAgain = false;
    bool sentAny = false; // a packet of this send went out
    QTimer pacer;
};

} // namespace param_transfer
