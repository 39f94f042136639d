/*
 * Runs both directions of the parameter exchange over one link, sharing REM_PARAMS, the send
 * function and the object line. Incoming packets go through receive to onDigest, which installs
 * the set, asks for it again or starts a send. A send begins in sendModified; each pacer tick then
 * either lets nextStep queue the packets of one line or lets sendNextPacket take one from the
 * queue, until endSend. Both directions may run at once, so requesting and sending_ decide whose
 * text the object line shows.
 */
#include "param_transfer.h"

namespace param_transfer {

using namespace ctrl_protocol;

TParamTransfer::TParamTransfer(SendFn send, TextFn currentLine, QObject *parent)
    : QObject(parent), send(std::move(send)), currentLine(std::move(currentLine)) {
    answerTimer.setSingleShot(true);
    answerTimer.setInterval(ANSWER_MS);
    guard::connect(&answerTimer, &QTimer::timeout, this, &TParamTransfer::onAnswerTimeout, &report);
    // The gaps on the wire are lower limits the controller relies on: a coarse timer could
    // end a few milliseconds early.
    pacer.setSingleShot(true);
    pacer.setTimerType(Qt::PreciseTimer);
    guard::connect(&pacer, &QTimer::timeout, this, &TParamTransfer::onPacer, &report);
}

TParamTransfer::~TParamTransfer() = default;

void TParamTransfer::setAnswerTimeout(int ms) {
    answerTimer.setInterval(ms);
}

// ---------------------------------------------------------------------------------------------
// The object line

void TParamTransfer::saveObjectText() {
    // While the other direction runs, the object line shows its text, not the object's.
    if (!requesting && !sending_)
        OBJ_SAVE = currentLine ? currentLine() : QString();
}

// Callers clear their own flag first; a request still marked as running would get its receiving
// text back instead of the saved one.
void TParamTransfer::restoreObjectText() {
    if (requesting)
        Q_EMIT objectText(texts.receiving);
    else if (!sending_)
        Q_EMIT objectText(OBJ_SAVE);
    // A running send shows its progress again at its next line.
}

// Called once per step. The count runs through no dots, ".", ".." and "...", then at 4 falls back
// to 0 and shows the plain text again.
void TParamTransfer::showProgress() {
    QString text = texts.sending;
    if (MSG_COUNT >= 1 && MSG_COUNT <= 3)
        text += QLatin1Char(' ') + QString(MSG_COUNT, QLatin1Char('.'));
    else
        MSG_COUNT = 0;
    ++MSG_COUNT;
    Q_EMIT objectText(text);
}

// ---------------------------------------------------------------------------------------------
// Receiving

void TParamTransfer::resetReceiver() {
    receiver = TParamExchange();
    incoming.clear();
    incomingLen = 0;
    collecting = false;
}

bool TParamTransfer::request() {
    if (requesting)
        return true;
    // Has to come before requesting is set, since the text is saved only while no transfer runs.
    saveObjectText();
    repeats = 0;
    resetReceiver();
    if (!send || !send(encodeParamRequest())) {
        Q_EMIT failed(texts.noLink);
        return false;
    }
    requesting = true;
    answerTimer.start();
    Q_EMIT objectText(texts.receiving);
    return true;
}

void TParamTransfer::receive(const QByteArray &message) {
    const TCtrlMsg::Kind kind = decodeCtrl(message).kind;
    if (kind != TCtrlMsg::Kind::ParamText && kind != TCtrlMsg::Kind::ParamEnd)
        return;
    if (requesting)
        answerTimer.start(); // the controller is answering: the wait starts again
    // A new set is assembled beside the current one, which it replaces only when complete.
    if (kind == TCtrlMsg::Kind::ParamText && !collecting) {
        // The copy is made once per set: collecting stays true until the end packet, so later text
        // packets add to the same table.
        incoming = REM_PARAMS;
        incomingLen = int(incoming.size());
        collecting = true;
    }
    const TReceiveResult result = receiveParamPacket(receiver, message, incoming, incomingLen);
    if (kind == TCtrlMsg::Kind::ParamEnd) {
        collecting = false;
        onDigest(result);
    }
}

void TParamTransfer::onDigest(TReceiveResult result) {
    switch (result) {
    case TReceiveResult::DigestOk:
        REM_PARAMS = std::move(incoming);
        REM_PARAM_LEN = int(REM_PARAMS.size());
        incoming.clear();
        // The request ends before the signal, so a handler of arrived finds receiving() false and
        // can request anew. A good set that nobody asked for is installed as well.
        if (requesting)
            endRequest(QString());
        Q_EMIT arrived(REM_PARAMS);
        break;
    case TReceiveResult::DigestWrong:
        incoming.clear();
        if (!requesting)
            break; // nobody asked for this set
        // The first request is not counted: with MAX_REPEATS at 3, wrong digests one to three each
        // ask again and the fourth gives up.
        if (repeats >= MAX_REPEATS) {
            endRequest(texts.digest);
        } else {
            ++repeats;
            // No test for an empty function is needed: requesting is set only after request() has
            // called it successfully.
            if (send(encodeParamRequest()))
                answerTimer.start();
            else
                endRequest(texts.noLink);
        }
        break;
    case TReceiveResult::SendAgain:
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
        Q_EMIT failed(failure);
}

void TParamTransfer::onAnswerTimeout() {
    if (!requesting)
        return;
    // Drops the half-received set, so a text packet that comes late starts from a fresh copy of
    // REM_PARAMS.
    resetReceiver();
    endRequest(texts.noAnswer);
}

void TParamTransfer::linkLost() {
    resetReceiver();
    // Remembered before the flags are cleared. All state is reset before the signals go out, so a
    // handler may start a new transfer; two transfers running together give a single failed, and
    // an idle link loss gives none.
    const bool busy = requesting || sending_;
    requesting = false;
    answerTimer.stop();
    sending_ = false;
    sendAgain = false;
    pacer.stop();
    queue.clear();
    if (!busy)
        return;
    Q_EMIT objectText(OBJ_SAVE);
    Q_EMIT failed(texts.linkLost);
}

// ---------------------------------------------------------------------------------------------
// Sending

void TParamTransfer::sendModified() {
    if (sending_) {
        // However many calls come during a send, one further send follows.
        sendAgain = true;
        return;
    }
    saveObjectText();
    sending_ = true;
    sentAny = false;
    lastStep = false;
    queue.clear();
    beginSend(sender);
    // The first packet leaves from the event loop, not from within this call, so a missing link is
    // reported through failed after the caller has returned.
    pacer.start(0);
}

void TParamTransfer::onPacer() {
    if (!sending_)
        return;
    if (queue.isEmpty())
        nextStep();
    else
        sendNextPacket();
}

void TParamTransfer::nextStep() {
    showProgress();
    const TSendStep step = sendStep(sender, REM_PARAMS);
    // Kept for sendNextPacket, which ends the send once the queue of this last step is empty.
    lastStep = step.done;
    queue.clear();
    for (int i = 0; i < int(step.packets.size()); ++i) {
        // Waits follow the packet they belong to. A parameter line of three packets gets 50, 50
        // and 0 ms; a digest line of two with its end packet gets 50, 100 and 0 ms.
        int wait = 0;
        if (step.sectionLine)
            wait = SECTION_GAP_MS;
        else if (i < step.linePackets - 1)
            wait = PACKET_GAP_MS;
        else if (i == step.linePackets - 1 && step.end)
            wait = END_GAP_MS;
        queue.append({step.packets[i], wait});
    }
    if (!queue.isEmpty())
        sendNextPacket();
    else if (lastStep)
        endSend(QString());
    else
        pacer.start(STEP_MS);
}

void TParamTransfer::sendNextPacket() {
    const TQueued next = queue.takeFirst();
    // A failure on the very first packet means there was no link; after one has gone out, it means
    // the link was lost on the way.
    if (!send || !send(next.packet)) {
        endSend(sentAny ? texts.linkLost : texts.noLink);
        return;
    }
    sentAny = true;
    // Between lines the step gap is added to the packet's own wait: 10 + 10 = 20 ms after the last
    // packet of a section line, 0 + 10 = 10 ms after a parameter line.
    if (!queue.isEmpty())
        pacer.start(next.waitAfterMs);
    else if (lastStep)
        endSend(QString());
    else
        pacer.start(next.waitAfterMs + STEP_MS);
}

void TParamTransfer::endSend(const QString &failure) {
    sending_ = false;
    pacer.stop();
    queue.clear();
    // A repeat asked for during the send is dropped when the send failed. The follow-up starts
    // after sent has been emitted, so listeners hear the end of each send.
    const bool again = sendAgain && failure.isEmpty();
    sendAgain = false;
    restoreObjectText();
    if (failure.isEmpty())
        Q_EMIT sent();
    else
        Q_EMIT failed(failure);
    if (again)
        sendModified();
}

} // namespace param_transfer
