// The IO panel built from its configuration file: layout, direction announcements, the IO set
// packets of buttons and toggles, and input reports, against a loopback controller stand-in.
#include "frame/signals.h"
#include "loopback_capture.h"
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
using mrtest::TLoopbackCapture;
using Pairs = QList<QPair<int, int>>;

namespace {

class IOPanel : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(link.ready());
        panel.CTRL = link.CLIENT();
        panel.CONFIG_FILE = mrtest::freshDir(QStringLiteral("io")) + "/ioconfig.txt";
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
        ASSERT_TRUE(mrtest::writeFile(panel.CONFIG_FILE, text));
    }

    // Waits for the announcements of the build to end; the (block, mask) pairs sent and any
    // IO set packets among everything sent so far.
    Pairs directions() {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !panel.ANNOUNCING(); }, 5000));
        sent = link.drain();
        Pairs out;
        for (const QByteArray &m : sent) {
            const auto d = ctrl_protocol::DECODE_CONSOLE(m);
            if (d.KIND == ctrl_protocol::TConsoleMsg::Kind::IO_DIRECTION)
                out << qMakePair(int(d.BLOCK), int(d.BITS));
        }
        return out;
    }
    Pairs ioSets() { return TLoopbackCapture::ioSets(link.drain()); }

    const TItem &item(const QString &label) {
        for (int i = 0; i < panel.ITEMCOUNT; ++i)
            if (panel.ITEMLIST[size_t(i)].LAB && panel.ITEMLIST[size_t(i)].LAB->text() == label)
                return panel.ITEMLIST[size_t(i)];
        ADD_FAILURE() << "no item " << label.toStdString();
        static TItem none;
        return none;
    }

    TLoopbackCapture link;
    TIO_Control panel;
    QList<QByteArray> sent;
};

TEST_F(IOPanel, ExampleGroupAnnouncesEveryBlockUpToTheHighestUsed) {
    build({"@IO", "[Group A]", "Out1:toggle:Off;On:1:USBDOME", "Out2:button:Pulse:2:USBDOME",
           "In1:input:check:4:USBDOME"});
    ASSERT_EQ(panel.ITEMCOUNT, 3);
    ASSERT_EQ(panel.GROUPLIST.size(), 1);
    EXPECT_EQ(panel.GROUPLIST[0]->title(), "Group A");
    EXPECT_EQ(item("Out1").TOGGLE->text(), "Off");
    EXPECT_EQ(item("Out2").BUTTON->text(), "Pulse");
    EXPECT_EQ(item("Out2").BUTTON->width(), 60);
    ASSERT_TRUE(item("In1").CHK);
    EXPECT_EQ(item("In1").BLOCKNUM, 2);
    EXPECT_EQ(item("In1").BITLIST, 4);
    EXPECT_TRUE(panel.ANNOUNCING()); // block 2 waits its turn, the window keeps running

    // Block 1 has no item and still comes first, with no inputs.
    EXPECT_EQ(directions(), (Pairs{{1, 0}, {2, 4}}));
    EXPECT_TRUE(TLoopbackCapture::ioSets(sent).isEmpty());
    EXPECT_EQ(panel.BUILT_SIZE(), panel.size());
    EXPECT_GT(panel.BUILT_SIZE().width(), 100);
}

// No panel to build: instead of a blank (0 x 0) window, a message that names the file and the
// folder where it is looked for. A later file with items replaces the message.
TEST_F(IOPanel, FileWithoutItemsSaysSoAndSendsNothing) {
    const QString folder = QFileInfo(panel.CONFIG_FILE).absolutePath();
    // The last file's item has a label only (an unknown kind): its block is still announced.
    const QStringList files[] = {
        {}, {"[A]", "[B]"}, {"; only a comment", "@header", ""}, {"[A]", "Lamp:lamp:x:1:NONE"}};
    for (const QStringList &file : files) {
        SCOPED_TRACE(file.join('|').toStdString());
        build(file);
        EXPECT_EQ(panel.BUILT_SIZE(), QSize(0, 0));
        EXPECT_TRUE(panel.NOTICE()->isVisibleTo(&panel));
        EXPECT_EQ(panel.NOTICE()->text(), "The IO panel is built from the file ioconfig.txt in "
                                          "the folder\n" +
                                              folder + "\nThe file holds no IO items.");
        EXPECT_TRUE(panel.rect().contains(panel.NOTICE()->geometry()));
        EXPECT_EQ(directions().isEmpty(), panel.ITEMCOUNT == 0);
        EXPECT_TRUE(TLoopbackCapture::ioSets(sent).isEmpty());
    }
    build({"[A]", "In:input:check:1:NONE"});
    EXPECT_FALSE(panel.NOTICE()->isVisibleTo(&panel));
    EXPECT_EQ(panel.size(), panel.BUILT_SIZE());
}

// A file that cannot be used is named with its folder and why. Only a regular file of at most
// the limit is read: a FIFO would block the console, /dev/zero would fill its memory.
TEST_F(IOPanel, MissingOrUnusableFileIsNamedWithItsFolder) {
    const QString file = panel.CONFIG_FILE;
    const QString folder = QFileInfo(file).absolutePath();
    const struct {
        const char *what;
        std::function<bool()> make;
        QString why;
    } cases[] = {
        {"missing", [] { return true; }, "The file was not found."},
        {"one byte over the limit",
         [&] { return mrtest::makeSparseFile(file, io_config::MAX_FILE_BYTES + 1); },
         "The file is larger than 1 MB."},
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
        EXPECT_EQ(panel.ITEMCOUNT, 0);
        EXPECT_TRUE(panel.NOTICE()->isVisibleTo(&panel));
        EXPECT_EQ(panel.NOTICE()->text(),
                  "The IO panel is built from the file ioconfig.txt in the folder\n" + folder +
                      "\n" + c.why);
        EXPECT_TRUE(panel.rect().contains(panel.NOTICE()->geometry()));
        EXPECT_TRUE(directions().isEmpty());
        EXPECT_EQ(mrtest::fileStamp(file), before);
    }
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

TEST_F(IOPanel, ButtonPacketsSkipTheConnectedTestAndTogglesDoNot) {
    build({"[A]", "T:toggle:Off;On:1:NONE", "B:button:Go:2:NONE"});
    directions();
    // A client still connecting: the button's bytes wait in the socket and go out once it
    // stands; the toggle's packet is dropped.
    QTcpServer late;
    ASSERT_TRUE(late.listen(QHostAddress::LocalHost, 0));
    ipconnect::TTCP_Client connecting(QStringLiteral("127.0.0.1"), late.serverPort());
    ASSERT_FALSE(connecting.CONNECTED());
    panel.CTRL = &connecting;
    QTest::mouseClick(item("T").TOGGLE, Qt::LeftButton);
    QTest::mousePress(item("B").BUTTON, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return late.hasPendingConnections(); }, 5000));
    QTcpSocket *peer = late.nextPendingConnection();
    QByteArray got;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            got += peer->readAll();
            return got.size() >= 20;
        },
        5000));
    EXPECT_EQ(TLoopbackCapture::ioSets({got.left(20)}), (Pairs{{1, 3}}));
    EXPECT_EQ(got.size(), 20);
    panel.CTRL = nullptr; // the client goes before the panel
}

TEST_F(IOPanel, InputReportSetsTheItemsOfItsBlockOnly) {
    build({"[A]", "I1:input:check:1:USBDOME", "I2:input:check:2:USBDOME",
           "I4:input:check:4:USBDOME", "J1:input:check:1:NONE", "J4:input:check:4:NONE"});
    directions();
    item("I2").CHK->setChecked(true);
    item("J4").CHK->setChecked(true);
    auto report = std::make_unique<signals_::TSig_data>();
    report->MESSAGE = 2;
    report->PARAM = 5;
    (signals_::SIGNAL)(QStringLiteral("IO_Control"), signals_::WM_IO_IN_MESSAGE, std::move(report));
    QCoreApplication::sendPostedEvents();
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
    ASSERT_EQ(panel.ITEMCOUNT, 5); // D names no device of ours: skipped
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
    EXPECT_EQ(SPLIT_ITEM("a:b:c"), (QStringList{"a", "b", "", "", "c"}));
    EXPECT_EQ(SPLIT_ITEM("a:b:c:1:d:e"), (QStringList{"a", "b", "c", "1", "d:e"}));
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
    EXPECT_EQ(panel.BUILT_SIZE().width(), c->x() + c->width() + 15);
}

TEST_F(IOPanel, BadBitsFieldStopsTheBuildOnceAndKeepsWhatWasBuilt) {
    write({"[A]", "X:toggle:Off;On:1:NONE", "Y:button:Go:x1:NONE", "Z:input:check:4:NONE"});
    try {
        panel.FormActivate();
        ADD_FAILURE() << "no error";
    } catch (const EIntegerError &e) {
        EXPECT_STREQ(e.what(), "\"x1\" is an invalid integer");
    }
    EXPECT_EQ(panel.ITEMCOUNT, 1);
    EXPECT_EQ(panel.GROUPLIST.size(), 1);
    EXPECT_TRUE(directions().isEmpty());
    // The activation that follows the error report finds the same file: no second report.
    EXPECT_NO_THROW(panel.FormActivate());
    EXPECT_EQ(panel.ITEMCOUNT, 1);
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
    EXPECT_EQ(panel.ITEMCOUNT, MAX_ITEMS); // lines past the table are dropped
    EXPECT_EQ(panel.ITEMLIST[0].LAB->text(), "I0");
    EXPECT_EQ(panel.ITEMLIST[100].LAB->text(), "I100");
    EXPECT_EQ(directions(), (Pairs{{1, 1}}));

    QFile::remove(panel.CONFIG_FILE);
    panel.FormActivate();
    EXPECT_EQ(panel.ITEMCOUNT, MAX_ITEMS); // as built before
    EXPECT_TRUE(directions().isEmpty());
}

TEST_F(IOPanel, ShippedExampleFile) {
    panel.CONFIG_FILE = QStringLiteral(MR_SOURCE_DIR "/data/ioconfig.txt");
    panel.FormActivate();
    EXPECT_EQ(panel.ITEMCOUNT, 10);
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
    ipconnect::TTCP_Client controller(QStringLiteral("127.0.0.1"), m.captured(1).toInt());
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.CONNECTED(); }, 5000));
    // The main window's part: IO reports become message 1058 to "IO_Control".
    QObject::connect(&controller, &ipconnect::TTCP_Client::RECEIVED, [](const QByteArray &msg) {
        const auto d = ctrl_protocol::DECODE_CTRL(msg);
        if (d.KIND != ctrl_protocol::TCtrlMsg::Kind::IO_REPORT)
            return;
        auto data = std::make_unique<signals_::TSig_data>();
        data->MESSAGE = d.BLOCK;
        data->PARAM = d.BITS;
        (signals_::SIGNAL)(QStringLiteral("IO_Control"), signals_::WM_IO_IN_MESSAGE,
                           std::move(data));
    });
    panel.CTRL = &controller;
    panel.CONFIG_FILE = QStringLiteral(MR_SOURCE_DIR "/data/ioconfig.txt");
    panel.FormActivate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel.ANNOUNCING(); }, 5000));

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

    panel.CTRL = nullptr;
    process.terminate();
    process.waitForFinished(5000);
}

} // namespace
