/*
 * Runs two exchanges with the controller that share REM_PARAMS and the object line. REQUEST starts
 * receiving: RECEIVE collects packets into incoming, and at the end packet onDigest adopts the
 * set, asks again or gives up. sendModified starts sending: the pacer calls onPacer, which has
 * nextStep queue the packets of a line and sendNextPacket send them, until endSend. Both
 * directions can run at once, so saving and restoring the object line depends on both flags.
 */
#include "param_transfer.h"

namespace param_transfer {

using namespace ctrl_protocol;

TParamTransfer::TParamTransfer(SEND_FN send, TEXT_FN objectText, QObject *parent)
    : QObject(parent), send(std::move(send)), objectText(std::move(objectText)) {
    answerTimer.setSingleShot(true);
    answerTimer.setInterval(ANSWER_MS);
    guard::CONNECT(&answerTimer, &QTimer::timeout, this, &TParamTransfer::onAnswerTimeout, &REPORT);
    // The gaps on the wire are lower limits the controller relies on: a coarse timer could
    // end a few milliseconds early.
    pacer.setSingleShot(true);
    pacer.setTimerType(Qt::PreciseTimer);
    guard::CONNECT(&pacer, &QTimer::timeout, this, &TParamTransfer::onPacer, &REPORT);
}

TParamTransfer::~TParamTransfer() = default;

void TParamTransfer::SET_ANSWER_TIMEOUT(int ms) {
    answerTimer.setInterval(ms);
}

// ---------------------------------------------------------------------------------------------
// The object line

void TParamTransfer::saveObjectText() {
    // While the other direction runs, the object line shows its text, not the object's.
    if (!requesting && !sending)
        OBJ_SAVE = objectText ? objectText() : QString();
}

// The caller must have cleared its own flag first, or the saved text would not come back.
void TParamTransfer::restoreObjectText() {
    if (requesting)
        Q_EMIT OBJECT_TEXT(texts.receiving);
    else if (!sending)
        Q_EMIT OBJECT_TEXT(OBJ_SAVE);
    // A running send shows its progress again at its next line.
}

// Successive calls show no dots, then one, two and three; the count is then 4, which the range
// test sends back to 0 for a text without dots.
void TParamTransfer::showProgress() {
    QString text = texts.sending;
    if (MSG_COUNT >= 1 && MSG_COUNT <= 3)
        text += QLatin1Char(' ') + QString(MSG_COUNT, QLatin1Char('.'));
    else
        MSG_COUNT = 0;
    ++MSG_COUNT;
    Q_EMIT OBJECT_TEXT(text);
}

// ---------------------------------------------------------------------------------------------
// Receiving

void TParamTransfer::resetReceiver() {
    receiver = TParamExchange();
    incoming.clear();
    incomingLen = 0;
    collecting = false;
}

bool TParamTransfer::REQUEST() {
    if (requesting)
        return true;
    // Must come before requesting is set, since saveObjectText skips the save while a transfer
    // runs.
    saveObjectText();
    repeats = 0;
    resetReceiver();
    if (!send || !send(ENCODE_PARAM_REQUEST())) {
        Q_EMIT FAILED(texts.noLink);
        return false;
    }
    requesting = true;
    answerTimer.start();
    Q_EMIT OBJECT_TEXT(texts.receiving);
    return true;
}

void TParamTransfer::RECEIVE(const QByteArray &message) {
    const TCtrlMsg::Kind kind = DECODE_CTRL(message).KIND;
    if (kind != TCtrlMsg::Kind::PARAM_TEXT && kind != TCtrlMsg::Kind::PARAM_END)
        return;
    if (requesting)
        answerTimer.start(); // the controller is answering: the wait starts again
    // A new set is assembled beside the current one, which it replaces only when complete.
    if (kind == TCtrlMsg::Kind::PARAM_TEXT && !collecting) {
        // Starting from a copy keeps entries that the new set does not mention, and leaves
        // REM_PARAMS intact should the digest be wrong.
        incoming = REM_PARAMS;
        incomingLen = int(incoming.size());
        collecting = true;
    }
    const TReceiveResult result = RECEIVE_PARAM_PACKET(receiver, message, incoming, incomingLen);
    if (kind == TCtrlMsg::Kind::PARAM_END) {
        collecting = false;
        onDigest(result);
    }
}

void TParamTransfer::onDigest(TReceiveResult result) {
    switch (result) {
    case TReceiveResult::DIGEST_OK:
        REM_PARAMS = std::move(incoming);
        REM_PARAM_LEN = int(REM_PARAMS.size());
        incoming.clear();
        // Ends the request before ARRIVED goes out, so a handler that calls REQUEST sends a new
        // one instead of being told that one is running.
        if (requesting)
            endRequest(QString());
        Q_EMIT ARRIVED(REM_PARAMS);
        break;
    case TReceiveResult::DIGEST_WRONG:
        incoming.clear();
        if (!requesting)
            break; // nobody asked for this set
        // repeats is 0 at the first wrong digest; the fourth finds it at 3 and gives up.
        if (repeats >= MAX_REPEATS) {
            endRequest(texts.digest);
        } else {
            ++repeats;
            if (send(ENCODE_PARAM_REQUEST()))
                answerTimer.start();
            else
                endRequest(texts.noLink);
        }
        break;
    case TReceiveResult::SEND_AGAIN:
        sendModified();
        break;
    case TReceiveResult::NONE:
        break;
    }
}

void TParamTransfer::endRequest(const QString &failure) {
    requesting = false;
    answerTimer.stop();
    restoreObjectText();
    if (!failure.isEmpty())
        Q_EMIT FAILED(failure);
}

void TParamTransfer::onAnswerTimeout() {
    if (!requesting)
        return;
    resetReceiver();
    endRequest(texts.noAnswer);
}

void TParamTransfer::LINK_LOST() {
    resetReceiver();
    // Read before the flags are cleared. Both directions end here together, so one FAILED covers
    // them instead of one from endRequest and another from endSend.
    const bool busy = requesting || sending;
    requesting = false;
    answerTimer.stop();
    sending = false;
    sendAgain = false;
    pacer.stop();
    queue.clear();
    if (!busy)
        return;
    Q_EMIT OBJECT_TEXT(OBJ_SAVE);
    Q_EMIT FAILED(texts.linkLost);
}

// ---------------------------------------------------------------------------------------------
// Sending

void TParamTransfer::sendModified() {
    if (sending) {
        sendAgain = true;
        return;
    }
    saveObjectText();
    sending = true;
    sentAny = false;
    lastStep = false;
    queue.clear();
    BEGIN_SEND(sender);
    // The first line goes out from the event loop, so SENT or FAILED comes after this call has
    // returned.
    pacer.start(0);
}

void TParamTransfer::onPacer() {
    if (!sending)
        return;
    if (queue.isEmpty())
        nextStep();
    else
        sendNextPacket();
}

void TParamTransfer::nextStep() {
    showProgress();
    const TSendStep step = SEND_STEP(sender, REM_PARAMS);
    lastStep = step.DONE;
    queue.clear();
    // With LINE_PACKETS 3, END set and four packets, the waits are 50, 50, 100 and 0 ms.
    for (int i = 0; i < int(step.PACKETS.size()); ++i) {
        int wait = 0;
        if (step.SECTION_LINE)
            wait = SECTION_GAP_MS;
        else if (i < step.LINE_PACKETS - 1)
            wait = PACKET_GAP_MS;
        else if (i == step.LINE_PACKETS - 1 && step.END)
            wait = END_GAP_MS;
        queue.append({step.PACKETS[i], wait});
    }
    // A last step without packets still ends in SENT; an empty step before that moves on after
    // STEP_MS.
    if (!queue.isEmpty())
        sendNextPacket();
    else if (lastStep)
        endSend(QString());
    else
        pacer.start(STEP_MS);
}

void TParamTransfer::sendNextPacket() {
    const TQueued next = queue.takeFirst();
    if (!send || !send(next.packet)) {
        endSend(sentAny ? texts.linkLost : texts.noLink);
        return;
    }
    sentAny = true;
    // The gap between lines adds to the packet's own wait: after the last packet of a section line
    // it is 10 + 10 = 20 ms.
    if (!queue.isEmpty())
        pacer.start(next.waitAfterMs);
    else if (lastStep)
        endSend(QString());
    else
        pacer.start(next.waitAfterMs + STEP_MS);
}

void TParamTransfer::endSend(const QString &failure) {
    sending = false;
    pacer.stop();
    queue.clear();
    // Read before sendAgain is cleared. A failed send drops the waiting repeat.
    const bool again = sendAgain && failure.isEmpty();
    sendAgain = false;
    restoreObjectText();
    if (failure.isEmpty())
        Q_EMIT SENT();
    else
        Q_EMIT FAILED(failure);
    if (again)
        sendModified();
}

} // namespace param_transfer
