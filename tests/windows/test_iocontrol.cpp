// The IO panel built from its configuration file: layout, direction announcements, the IO set
// packets of buttons and toggles, input reports, and the controller's outputs kept across
// activations and rebuilds, through a controller session against a loopback controller stand-in.
#include "frame/language.h"
#include "frame/params.h"
#include "frame/signals.h"
#include "links/ctrl_session.h"
#include "loopback_capture.h"
#include "quiet_message.h"
#include "test_env.h"
#include "windows/iocontrol.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <functional>

using namespace iocontrol;
using ctrl_session::CtrlSession;
using ctrl_session::TSendResult;
using mrtest::TLoopbackCapture;
using Pairs = QList<QPair<int, int>>;

namespace {

// The controller's address for the sessions of these tests: loopback, no planetarium server.
void pointSessionsAt(quint16 port) {
    if (params::GET_PARAM("TCP_Remote_Host").isEmpty())
        params::INIT_PARAM(); // the console's own table, where the link's address lives
    params::SET_PARAM("TCP_Remote_Host", "127.0.0.1");
    params::SET_PARAM("TCP_Remote_Port", QString::number(port));
    params::SET_PARAM("TCP_Server", "Off");
}

// A controller stand-in on loopback: keeps the bytes of its newest connection and sends reports.
struct TControllerPeer {
    QTcpServer server;
    QPointer<QTcpSocket> socket;
    QByteArray bytes;

    TControllerPeer() {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *s = server.nextPendingConnection()) {
                socket = s;
                QObject::connect(s, &QTcpSocket::readyRead, [this, s] {
                    if (s == socket)
                        bytes += s->readAll();
                });
                send(quietMessage()); // a controller reports at once: the link is live
            }
        });
    }
    void send(const QByteArray &message) {
        socket->write(message);
        socket->flush();
    }
};

class IOPanel : public ::testing::Test {
protected:
    void SetUp() override {
        pointSessionsAt(peer.server.serverPort());
        session.scanPlan = nullptr; // never probe a real network
        session.report = [](const QString &text) { ADD_FAILURE() << text.toStdString(); };
        session.start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return session.linkIsUp() && peer.socket; }, 5000));
        panel.session = &session;
        panel.configFile = mrtest::freshDir(QStringLiteral("io")) + "/ioconfig.txt";
    }

    // Writes the file (lines joined with CR LF) and builds the panel from it.
    void build(const QStringList &lines) {
        write(lines);
        panel.FormActivate();
    }
    void write(const QStringList &lines) {
        QByteArray text;
        for (const QString &l : lines)
            text += l.toUtf8() + "\r\n";
        ASSERT_TRUE(mrtest::writeFile(panel.configFile, text));
    }

    // The window becomes the active one, as when the operator brings it to the front.
    void activate() {
        QEvent activation(QEvent::WindowActivate);
        QCoreApplication::sendEvent(&panel, &activation);
    }

    // Every message the controller got before now: a marker goes out last on the same
    // connection, and the messages before it are returned (and forgotten).
    QList<QByteArray> drain() {
        const QByteArray marker = ctrl_protocol::encodeButtons(0xBEEF, 0xBEEF);
        session.sendAlways(marker);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return peer.bytes.size() % 20 == 0 && peer.bytes.endsWith(marker); }, 5000));
        QList<QByteArray> all;
        for (qsizetype i = 0; i + 20 <= peer.bytes.size(); i += 20)
            all << peer.bytes.mid(i, 20);
        peer.bytes.clear();
        if (!all.isEmpty() && all.last() == marker)
            all.removeLast();
        return all;
    }
    // Waits for the announcements of the build to end; the (block, mask) pairs sent and any
    // IO set packets among everything sent so far.
    Pairs directions() {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !panel.announcing(); }, 5000));
        sent = drain();
        return directionsIn(sent);
    }
    static Pairs directionsIn(const QList<QByteArray> &messages) {
        Pairs out;
        for (const QByteArray &m : messages) {
            const auto d = ctrl_protocol::decodeConsole(m);
            if (d.kind == ctrl_protocol::TConsoleMsg::Kind::IoDirection)
                out << qMakePair(int(d.block), int(d.bits));
        }
        return out;
    }
    Pairs ioSets() { return TLoopbackCapture::ioSets(drain()); }
    void press(const QString &button) {
        QTest::mousePress(item(button).BUTTON, Qt::LeftButton);
        QTest::mouseRelease(item(button).BUTTON, Qt::LeftButton);
    }
    // The controller reports BITS of BLOCK; the session has taken them when this returns.
    void report(int block, int bits) {
        peer.send(ctrl_protocol::encodeIoReport(quint16(block), quint16(bits)));
        EXPECT_TRUE(QTest::qWaitFor([&] { return session.reportedIo(block) == bits; }, 5000));
    }

    const TItem &item(const QString &label) {
        for (int i = 0; i < panel.itemCount; ++i)
            if (panel.ITEMLIST[size_t(i)].LAB && panel.ITEMLIST[size_t(i)].LAB->text() == label)
                return panel.ITEMLIST[size_t(i)];
        ADD_FAILURE() << "no item " << label.toStdString();
        static TItem none;
        return none;
    }

    TControllerPeer peer;
    CtrlSession session;
    TIO_Control panel;
    QList<QByteArray> sent;
};

TEST_F(IOPanel, ExampleGroupAnnouncesEveryBlockUpToTheHighestUsed) {
    build({"@IO", "[Group A]", "Out1:toggle:Off;On:1:USBDOME", "Out2:button:Pulse:2:USBDOME",
           "In1:input:check:4:USBDOME"});
    ASSERT_EQ(panel.itemCount, 3);
    ASSERT_EQ(panel.GROUPLIST.size(), 1);
    EXPECT_EQ(panel.GROUPLIST[0]->title(), "Group A");
    EXPECT_EQ(item("Out1").TOGGLE->text(), "Off");
    EXPECT_EQ(item("Out2").BUTTON->text(), "Pulse");
    EXPECT_EQ(item("Out2").BUTTON->width(), 60);
    ASSERT_TRUE(item("In1").CHK);
    EXPECT_EQ(item("In1").BLOCKNUM, 2);
    EXPECT_EQ(item("In1").BITLIST, 4);
    EXPECT_TRUE(panel.announcing()); // block 2 waits its turn, the window keeps running

    // Block 1 has no item and still comes first, with no inputs.
    EXPECT_EQ(directions(), (Pairs{{1, 0}, {2, 4}}));
    EXPECT_TRUE(TLoopbackCapture::ioSets(sent).isEmpty());
    EXPECT_EQ(panel.builtSize().width(), panel.width());
    EXPECT_GT(panel.builtSize().width(), 100);
    // Reload sits below the groups, inside the window.
    const QRect reload = panel.reloadButton()->geometry();
    EXPECT_GT(reload.top(), panel.GROUPLIST[0]->geometry().bottom());
    EXPECT_TRUE(panel.rect().contains(reload));
}

// No panel to build: instead of a blank (0 x 0) window, a message that names the file and the
// folder where it is looked for. A later file with items replaces the message.
TEST_F(IOPanel, FileWithoutItemsSaysSoAndSendsNothing) {
    const QString folder = QFileInfo(panel.configFile).absolutePath();
    // The last file's item has a label only (an unknown kind): its block is still announced.
    const QStringList files[] = {
        {}, {"[A]", "[B]"}, {"; only a comment", "@header", ""}, {"[A]", "Lamp:lamp:x:1:NONE"}};
    for (const QStringList &file : files) {
        SCOPED_TRACE(file.join('|').toStdString());
        build(file);
        EXPECT_EQ(panel.builtSize(), QSize(0, 0));
        EXPECT_TRUE(panel.notice()->isVisibleTo(&panel));
        EXPECT_EQ(panel.notice()->text(), "The IO panel is built from the file ioconfig.txt in "
                                          "the folder\n" +
                                              folder + "\nThe file holds no IO items.");
        EXPECT_TRUE(panel.rect().contains(panel.notice()->geometry()));
        EXPECT_GT(panel.reloadButton()->y(), panel.notice()->geometry().bottom());
        EXPECT_TRUE(panel.rect().contains(panel.reloadButton()->geometry()));
        EXPECT_EQ(directions().isEmpty(), panel.itemCount == 0);
        EXPECT_TRUE(TLoopbackCapture::ioSets(sent).isEmpty());
    }
    build({"[A]", "In:input:check:1:NONE"});
    EXPECT_FALSE(panel.notice()->isVisibleTo(&panel));
    EXPECT_EQ(panel.width(), panel.builtSize().width());
}

// A file that cannot be used is named with its folder and why. Only a regular file of at most
// the limit is read: a FIFO would block the console, /dev/zero would fill its memory.
TEST_F(IOPanel, MissingOrUnusableFileIsNamedWithItsFolder) {
    const QString file = panel.configFile;
    const QString folder = QFileInfo(file).absolutePath();
    const struct {
        const char *what;
        std::function<bool()> make;
        QString why;
    } cases[] = {
        {"missing", [] { return true; }, "The file was not found."},
        {"one byte over the limit",
         [&] { return mrtest::makeSparseFile(file, io_config::MAX_FILE_BYTES + 1); },
         "The file is larger than 256 kB."},
        {"FIFO", [&] { return mrtest::makeFifo(file); }, "The file is not a regular file."},
        {"link to /dev/zero", [&] { return QFile::link("/dev/zero", file); },
         "The file is not a regular file."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(file);
        ASSERT_TRUE(c.make());
        const QString before = mrtest::fileStamp(file);
        panel.FormActivate();
        EXPECT_EQ(panel.itemCount, 0);
        EXPECT_TRUE(panel.notice()->isVisibleTo(&panel));
        EXPECT_EQ(panel.notice()->text(),
                  "The IO panel is built from the file ioconfig.txt in the folder\n" + folder +
                      "\n" + c.why);
        EXPECT_TRUE(panel.rect().contains(panel.notice()->geometry()));
        EXPECT_TRUE(directions().isEmpty());
        EXPECT_EQ(mrtest::fileStamp(file), before);
    }
}

// The reason comes in the operator's language like the rest of the notice.
TEST_F(IOPanel, TheReasonIsInTheOperatorsLanguage) {
    language::OBJECT_LIST =
        language::READ_LANGUAGE(QCoreApplication::applicationDirPath() + "/mountrix_remote.de.lng");
    const QString file = panel.configFile;
    const struct {
        std::function<bool()> make;
        QString why;
    } cases[] = {
        {[&] { return mrtest::makeFifo(file); }, "Die Datei ist keine gewöhnliche Datei."},
        {[&] { return mrtest::makeSparseFile(file, io_config::MAX_FILE_BYTES + 1); },
         "Die Datei ist größer als 256 kB."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why.toStdString());
        QFile::remove(file);
        ASSERT_TRUE(c.make());
        panel.FormActivate();
        EXPECT_TRUE(panel.notice()->text().endsWith("\n" + c.why))
            << panel.notice()->text().toStdString();
    }
    language::OBJECT_LIST.clear();
}

// An input shows what the controller reports: neither a click nor a key ticks it.
TEST_F(IOPanel, InputsCannotBeTickedByHand) {
    build({"[A]", "In:input:check:1:NONE"});
    directions();
    panel.show();
    QCheckBox *check = item("In").CHK;
    QTest::mouseClick(check, Qt::LeftButton);
    QTest::mouseDClick(check, Qt::LeftButton);
    QTest::keyClick(check, Qt::Key_Space);
    EXPECT_FALSE(check->isChecked());
    EXPECT_EQ(check->focusPolicy(), Qt::NoFocus);
    panel.IO_SHOW(1, 1);
    EXPECT_TRUE(check->isChecked());
    QTest::mouseClick(check, Qt::LeftButton);
    EXPECT_TRUE(check->isChecked());
    EXPECT_TRUE(ioSets().isEmpty());
}

TEST_F(IOPanel, ToggleCaptionsFollowTheirState) {
    build({"[A]", "T1:toggle:Off;On:1:NONE", "T2:toggle:Lamp:2:NONE", "T3:toggle:a;b;c:4:NONE"});
    QPushButton *t1 = item("T1").TOGGLE, *t2 = item("T2").TOGGLE, *t3 = item("T3").TOGGLE;
    EXPECT_EQ(t1->text(), "Off");
    EXPECT_EQ(t2->text(), "");
    EXPECT_EQ(t3->text(), "a");
    for (QPushButton *t : {t1, t2, t3})
        QTest::mouseClick(t, Qt::LeftButton);
    EXPECT_EQ(t1->text(), "On");
    EXPECT_EQ(t2->text(), "Lamp");
    EXPECT_EQ(t3->text(), "b;c"); // everything after the first ";"
    QTest::mouseClick(t2, Qt::LeftButton);
    EXPECT_EQ(t2->text(), "");

    directions();
    EXPECT_EQ(TLoopbackCapture::ioSets(sent), (Pairs{{1, 1}, {1, 3}, {1, 7}, {1, 5}}));
}

TEST_F(IOPanel, ButtonRepeatsTheBlockValueWithTheToggleStillOn) {
    build({"[A]", "Lamp:toggle:Off;On:1:USBDOME", "Pulse:button:Go:2:USBDOME",
           "Other:toggle:Off;On:1:NONE"});
    directions();
    QTest::mouseClick(item("Other").TOGGLE, Qt::LeftButton); // block 1 is not repeated below
    QTest::mouseClick(item("Lamp").TOGGLE, Qt::LeftButton);
    QPushButton *pulse = item("Pulse").BUTTON;
    QTest::mousePress(pulse, Qt::LeftButton);
    QTest::mouseRelease(pulse, Qt::LeftButton);
    QTest::mousePress(pulse, Qt::RightButton); // only the left mouse button acts
    QTest::mouseRelease(pulse, Qt::RightButton);
    EXPECT_EQ(ioSets(), (Pairs{{1, 1}, {2, 1}, {2, 3}, {2, 1}}));
    EXPECT_EQ(panel.IODATA[2], 1);
}

// Activating the window again with the file unchanged keeps the panel as it is: no rebuild,
// no direction packets, and the toggle that is on stays on, so that the next button of its block
// repeats its bit instead of switching it off.
TEST_F(IOPanel, UnchangedFileIsNotRebuiltOnActivation) {
    build({"[A]", "Lamp:toggle:Off;On:1:USBDOME", "Pulse:button:Go:2:USBDOME"});
    directions();
    QTest::mouseClick(item("Lamp").TOGGLE, Qt::LeftButton);
    const QPointer<QPushButton> lamp = item("Lamp").TOGGLE;
    activate();
    activate();
    ASSERT_TRUE(lamp); // the same control: the panel was not built anew
    EXPECT_TRUE(lamp->isChecked());
    EXPECT_EQ(lamp->text(), "On");
    EXPECT_FALSE(panel.announcing());
    press("Pulse");
    EXPECT_TRUE(directions().isEmpty());
    EXPECT_EQ(TLoopbackCapture::ioSets(sent), (Pairs{{2, 1}, {2, 3}, {2, 1}}));
}

// A changed file is built anew at activation and announced again. Without a report of the
// block, the block keeps the value the panel last sent, and its toggles show it.
TEST_F(IOPanel, ChangedFileIsRebuiltOnActivationKeepingTheBlockValue) {
    build({"[A]", "Lamp:toggle:Off;On:1:USBDOME", "Pulse:button:Go:2:USBDOME"});
    directions();
    QTest::mouseClick(item("Lamp").TOGGLE, Qt::LeftButton);
    EXPECT_EQ(ioSets(), (Pairs{{2, 1}}));
    write({"[A]", "Lamp:toggle:Off;On:1:USBDOME", "Pulse:button:Go:2:USBDOME",
           "Door:input:check:8:USBDOME"});
    activate();
    ASSERT_EQ(panel.itemCount, 3);
    EXPECT_TRUE(item("Lamp").TOGGLE->isChecked());
    EXPECT_EQ(item("Lamp").TOGGLE->text(), "On");
    EXPECT_EQ(directions(), (Pairs{{1, 0}, {2, 8}}));
    EXPECT_TRUE(TLoopbackCapture::ioSets(sent).isEmpty()); // restoring sends nothing
    press("Pulse");
    EXPECT_EQ(ioSets(), (Pairs{{2, 3}, {2, 1}}));
}

// The controller's last report of a block decides the block after a rebuild: its toggles and
// inputs show the reported bits, nothing goes back for them, and the next button press carries
// them with its own bit. The other block, never reported, starts from nothing.
TEST_F(IOPanel, RebuildStartsFromTheControllersLastReportWithoutSendingIt) {
    const QStringList file{"[A]",
                           "Fan:toggle:Off;On:4:USBDOME",
                           "Lamp:toggle:Off;On:1:USBDOME",
                           "Pulse:button:Go:2:USBDOME",
                           "Door:input:check:8:USBDOME",
                           "Other:toggle:Off;On:1:NONE"};
    build(file);
    directions();
    report(2, 1);
    report(2, 4 | 8);                              // the last one counts
    EXPECT_FALSE(item("Fan").TOGGLE->isChecked()); // no live report is passed on here
    write(QStringList(file) << "; edited");
    activate();
    EXPECT_TRUE(item("Fan").TOGGLE->isChecked());
    EXPECT_EQ(item("Fan").TOGGLE->text(), "On");
    EXPECT_FALSE(item("Lamp").TOGGLE->isChecked());
    EXPECT_TRUE(item("Door").CHK->isChecked());
    EXPECT_FALSE(item("Other").TOGGLE->isChecked());
    EXPECT_EQ(panel.IODATA[2], 12);
    EXPECT_EQ(directions(), (Pairs{{1, 0}, {2, 8}}));
    EXPECT_TRUE(TLoopbackCapture::ioSets(sent).isEmpty());
    press("Pulse");
    EXPECT_EQ(ioSets(), (Pairs{{2, 14}, {2, 12}}));
}

// Reload builds the same file again: new controls, announced again, with the outputs kept.
TEST_F(IOPanel, ReloadBuildsTheUnchangedFileAgain) {
    build({"[A]", "Lamp:toggle:Off;On:1:USBDOME"});
    directions();
    QTest::mouseClick(item("Lamp").TOGGLE, Qt::LeftButton);
    const QPointer<QPushButton> before = item("Lamp").TOGGLE;
    EXPECT_EQ(panel.reloadButton()->text(), "Reload");
    QTest::mouseClick(panel.reloadButton(), Qt::LeftButton);
    EXPECT_FALSE(before);
    EXPECT_TRUE(item("Lamp").TOGGLE->isChecked());
    EXPECT_EQ(directions(), (Pairs{{1, 0}, {2, 0}}));
    EXPECT_EQ(TLoopbackCapture::ioSets(sent), (Pairs{{2, 1}})); // the click, nothing more
}

// A session whose client is still connecting: the direction packet of a build waits for the
// connection and goes out once it stands; the IO sets of a toggle and of a button are refused.
TEST_F(IOPanel, DirectionsWaitForTheConnectionAndIOSetsDoNot) {
    write({"[A]", "T:toggle:Off;On:1:NONE", "B:button:Go:2:NONE"});
    QTcpServer late;
    ASSERT_TRUE(late.listen(QHostAddress::LocalHost, 0));
    pointSessionsAt(late.serverPort());
    CtrlSession connecting;
    connecting.scanPlan = nullptr;
    connecting.start();
    ASSERT_FALSE(connecting.CTRL->connected());
    panel.session = &connecting;
    panel.FormActivate(); // block 1's packet is handed over at once
    EXPECT_EQ(connecting.setOutputs(1, 1), TSendResult::NotConnected);
    QTest::mouseClick(item("T").TOGGLE, Qt::LeftButton);
    QTest::mousePress(item("B").BUTTON, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return late.hasPendingConnections(); }, 5000));
    QTcpSocket *controller = late.nextPendingConnection();
    QByteArray got;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            got += controller->readAll();
            return got.size() >= 20;
        },
        5000));
    EXPECT_EQ(directionsIn({got}), (Pairs{{1, 0}}));
    EXPECT_EQ(got.size(), 20);
    EXPECT_EQ(panel.IODATA[1], 3); // what the operator set stays the block's value
}

// While the controller is not responding the panel's packets are refused, not queued: nothing
// of them reaches it when it answers again.
TEST_F(IOPanel, NothingIsSentWhileTheControllerIsNotResponding) {
    build({"[A]", "T:toggle:Off;On:1:USBDOME", "B:button:Go:2:USBDOME"});
    directions();
    session.watchdog = {50, 60000}; // silent after 50 ms without a message
    report(2, 0);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            session.tick();
            return !session.responding();
        },
        5000));
    QTest::mouseClick(item("T").TOGGLE, Qt::LeftButton);
    press("B");
    EXPECT_EQ(session.setOutputs(2, 1), TSendResult::NotResponding);
    EXPECT_EQ(session.announceInputs(2, 0), TSendResult::NotResponding);
    // A rebuild now announces nothing, and shows the controller's outputs: the refused click
    // never reached it.
    panel.reload();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !panel.announcing(); }, 5000));
    EXPECT_FALSE(item("T").TOGGLE->isChecked());
    EXPECT_TRUE(drain().isEmpty());

    peer.send(ctrl_protocol::encodeIoReport(2, 0)); // answering again
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.responding(); }, 5000));
    press("B");
    EXPECT_EQ(ioSets(), (Pairs{{2, 2}, {2, 0}}));
}

TEST_F(IOPanel, InputReportSetsTheItemsOfItsBlockOnly) {
    build({"[A]", "I1:input:check:1:USBDOME", "I2:input:check:2:USBDOME",
           "I4:input:check:4:USBDOME", "J1:input:check:1:NONE", "J4:input:check:4:NONE"});
    directions();
    item("I2").CHK->setChecked(true);
    item("J4").CHK->setChecked(true);
    panel.IO_SHOW(2, 5);
    EXPECT_TRUE(item("I1").CHK->isChecked());
    EXPECT_FALSE(item("I2").CHK->isChecked());
    EXPECT_TRUE(item("I4").CHK->isChecked());
    EXPECT_FALSE(item("J1").CHK->isChecked());
    EXPECT_TRUE(item("J4").CHK->isChecked());
    EXPECT_TRUE(ioSets().isEmpty()); // inputs send nothing
}

TEST_F(IOPanel, ReportThatSwitchesAToggleSendsItsPacketBack) {
    build({"[A]", "Fan:toggle:Off;On:4:USBDOME", "Lamp:toggle:Off;On:1:USBDOME"});
    directions();
    panel.IO_SHOW(2, 4 | 8);
    EXPECT_TRUE(item("Fan").TOGGLE->isChecked());
    EXPECT_EQ(item("Fan").TOGGLE->text(), "On");
    panel.IO_SHOW(2, 4); // no change: nothing sent
    panel.IO_SHOW(2, 0);
    EXPECT_EQ(item("Fan").TOGGLE->text(), "Off");
    EXPECT_EQ(ioSets(), (Pairs{{2, 4}, {2, 0}}));
}

TEST_F(IOPanel, KindsAndDeviceNamesByCase) {
    build({"[A]", "A: button:x:1:USBDOME", "B:BUTTON:x:2:USBDOME", "C:Toggle:x;y:4:usbdome",
           "D:input:check:8:USBDOME ", "E:lamp:x:16:NONE", "F:inputs:check:32:None"});
    ASSERT_EQ(panel.itemCount, 5); // D names no device of ours: skipped
    EXPECT_FALSE(item("A").BUTTON || item("A").TOGGLE || item("A").CHK);
    EXPECT_EQ(item("A").BLOCKNUM, 2);
    EXPECT_TRUE(item("B").BUTTON);
    EXPECT_TRUE(item("C").TOGGLE);
    EXPECT_EQ(item("C").BLOCKNUM, 2);
    EXPECT_FALSE(item("E").BUTTON || item("E").TOGGLE || item("E").CHK);
    EXPECT_TRUE(item("F").CHK); // the kind only has to begin with its word
    EXPECT_EQ(item("F").BLOCKNUM, 1);
    EXPECT_EQ(directions(), (Pairs{{1, 32}, {2, 0}}));

    EXPECT_EQ(IO_DEVICE("usbdome"), 1);
    EXPECT_EQ(IO_DEVICE("None"), 0);
    EXPECT_EQ(IO_DEVICE(" NONE"), -1);
    EXPECT_EQ(splitItem("a:b:c"), (QStringList{"a", "b", "", "", "c"}));
    EXPECT_EQ(splitItem("a:b:c:1:d:e"), (QStringList{"a", "b", "c", "1", "d:e"}));
}

TEST_F(IOPanel, LayoutCommandsStartColumns) {
    build({"[A]", "X:toggle:Off;On:1:NONE", "[B]", "Y:input:check:2:NONE", "&Group", "[C]",
           "Z:input:check:4:NONE", "&  ITEM", "W:input:check:8:NONE"});
    ASSERT_EQ(panel.GROUPLIST.size(), 3);
    QGroupBox *a = panel.GROUPLIST[0], *b = panel.GROUPLIST[1], *c = panel.GROUPLIST[2];
    EXPECT_EQ(a->pos(), QPoint(10, 10));
    EXPECT_EQ(b->pos(), QPoint(10, 10 + a->height())); // stacked in the first column
    const int widest = std::max(a->x() + a->width(), b->x() + b->width()) + 15;
    EXPECT_EQ(c->pos(), QPoint(widest, 10));
    // "&item": the next item starts a column at the group's width - 5.
    EXPECT_GT(item("W").LAB->x(), item("Z").LAB->x());
    EXPECT_EQ(item("W").LAB->y(), item("Z").LAB->y());
    EXPECT_EQ(panel.builtSize().width(), c->x() + c->width() + 15);
}

TEST_F(IOPanel, BadBitsFieldStopsTheBuildOnceAndKeepsWhatWasBuilt) {
    write({"[A]", "X:toggle:Off;On:1:NONE", "Y:button:Go:x1:NONE", "Z:input:check:4:NONE"});
    try {
        panel.FormActivate();
        ADD_FAILURE() << "no error";
    } catch (const EIntegerError &e) {
        EXPECT_STREQ(e.what(), "\"x1\" is an invalid integer");
    }
    EXPECT_EQ(panel.itemCount, 1);
    EXPECT_EQ(panel.GROUPLIST.size(), 1);
    EXPECT_TRUE(directions().isEmpty());
    // The activation that follows the error report finds the same file: no second report.
    EXPECT_NO_THROW(panel.FormActivate());
    EXPECT_EQ(panel.itemCount, 1);
}

// A line with fewer than four ":" has an empty bits field.
TEST_F(IOPanel, ShortItemLineIsABadBitsField) {
    write({"[A]", "Lamp"});
    EXPECT_THROW(panel.FormActivate(), EIntegerError);
}

TEST_F(IOPanel, SkippedLinesAndAMissingFile) {
    QStringList lines{"Early:input:check:1:NONE", "[A]"};
    for (int i = 0; i < 103; ++i)
        lines << QStringLiteral("I%1:input:check:1:NONE").arg(i);
    build(lines);
    EXPECT_EQ(panel.itemCount, MAX_ITEMS); // lines past the table are dropped
    EXPECT_EQ(panel.ITEMLIST[0].LAB->text(), "I0");
    EXPECT_EQ(panel.ITEMLIST[100].LAB->text(), "I100");
    EXPECT_EQ(directions(), (Pairs{{1, 1}}));

    QFile::remove(panel.configFile);
    panel.FormActivate();
    EXPECT_EQ(panel.itemCount, MAX_ITEMS); // as built before
    EXPECT_TRUE(directions().isEmpty());
}

// A file of nothing but group headers builds no more groups than the panel holds items: the
// headers past them and their items are dropped (a file of headers at the size limit took seconds
// to build).
TEST_F(IOPanel, GroupsPastTheTableAreDropped) {
    QStringList lines;
    for (int i = 0; i < 2 * MAX_GROUPS; ++i)
        lines << QStringLiteral("[G%1]").arg(i) << QStringLiteral("I%1:input:check:1:NONE").arg(i);
    build(lines);
    ASSERT_EQ(panel.GROUPLIST.size(), MAX_GROUPS);
    EXPECT_EQ(panel.GROUPLIST.last()->title(), QStringLiteral("G%1").arg(MAX_GROUPS - 1));
    EXPECT_EQ(panel.itemCount, MAX_GROUPS);
    EXPECT_EQ(panel.ITEMLIST[MAX_ITEMS - 1].LAB->text(), QStringLiteral("I%1").arg(MAX_ITEMS - 1));
}

TEST_F(IOPanel, ShippedExampleFile) {
    panel.configFile = QStringLiteral(MR_SOURCE_DIR "/data/ioconfig.txt");
    panel.FormActivate();
    EXPECT_EQ(panel.itemCount, 10);
    ASSERT_EQ(panel.GROUPLIST.size(), 2);
    EXPECT_EQ(panel.GROUPLIST[1]->y(), panel.GROUPLIST[0]->y()); // side by side
    // Inputs: USBDOME 2, 8, 32; NONE 2, 8.
    EXPECT_EQ(directions(), (Pairs{{1, 10}, {2, 42}}));
}

// With the simulator's IO loop (output bit n drives input bit n + 1) the example's inputs
// follow its outputs. Runs when the simulator is built next to the tests.
TEST_F(IOPanel, ExampleFileWithTheSimulatorsIOLoop) {
    const QString sim = QCoreApplication::applicationDirPath() + "/mountrix_sim";
    if (!QFile::exists(sim))
        GTEST_SKIP() << "mountrix_sim not built";
    QProcess process;
    process.start(sim, {"--host", "127.0.0.1", "--port", "0", "--io-loop"});
    ASSERT_TRUE(process.waitForStarted(5000));
    QByteArray out;
    QRegularExpressionMatch m;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            out += process.readAllStandardOutput();
            m = QRegularExpression(":(\\d+)\\s").match(QString::fromUtf8(out));
            return m.hasMatch();
        },
        10000));
    pointSessionsAt(quint16(m.captured(1).toUInt()));
    CtrlSession controller;
    controller.scanPlan = nullptr;
    controller.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.linkIsUp(); }, 5000));
    // The program start's part: the session's IO reports go to the panel.
    QObject::connect(&controller, &CtrlSession::ioReport,
                     [this](quint16 block, quint16 bits) { panel.IO_SHOW(block, bits); });
    panel.session = &controller;
    panel.configFile = QStringLiteral(MR_SOURCE_DIR "/data/ioconfig.txt");
    panel.FormActivate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel.announcing(); }, 5000));

    QTest::mouseClick(item("Shutter").TOGGLE, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return item("Shutter open").CHK->isChecked(); }, 5000));
    EXPECT_TRUE(item("Shutter").TOGGLE->isChecked()); // the report keeps the output on
    QTest::mousePress(item("Rotate").BUTTON, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return item("Rotating").CHK->isChecked(); }, 5000));
    QTest::mouseRelease(item("Rotate").BUTTON, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !item("Rotating").CHK->isChecked(); }, 5000));
    EXPECT_TRUE(item("Shutter open").CHK->isChecked());
    QTest::mouseClick(item("Power").TOGGLE, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return item("Powered").CHK->isChecked(); }, 5000));

    process.terminate();
    process.waitForFinished(5000);
}

} // namespace
