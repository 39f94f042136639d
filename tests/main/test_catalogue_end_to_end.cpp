// The catalogue and the observing list against the real peer: mountrix_sim from the program
// folder on a loopback port of its own choosing, with a fast clock, logging every go-to it
// receives. Picking M42 in the catalogue slews the mount there; a list built from the
// catalogue, by hand and from a planetarium go-to is saved, loaded back and runs through by
// itself, one go-to after each lock. Driven through the windows' controls and handlers.
#include "frame/params.h"
#include "main/application.h"
#include "main/telescope.h"
#include "sky/catalogue.h"
#include "sky/convert.h"
#include "test_env.h"
#include "windows/list.h"
#include "windows/presel_add.h"
#include "windows/preselect.h"

#include "../windows/modal.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimeZone>
#include <QtEndian>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace {

// A go-to received by the simulator, as it logs it.
struct SimGoto {
    double ra;
    double dec;
};

class CatalogueEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        const QString program = QCoreApplication::applicationDirPath() + "/mountrix_sim";
        ASSERT_TRUE(QFileInfo(program).isExecutable()) << "build the mountrix_sim target first";
        sim.setProgram(program);
        // Sidereal time 2h33m at the start: M42, Betelgeuse and the Pleiades are up in the
        // east, well before the flip range (a lock there starts no automatic advance), and the
        // Sun is far below the horizon.
        sim.setArguments({"--host", "127.0.0.1", "--port", "0", "--time-scale", "20", "--rate",
                          "50", "--start-time", "2023-12-07T21:00:00Z", "--verbose"});
        QObject::connect(&sim, &QProcess::readyReadStandardError,
                         [this] { log += QString::fromUtf8(sim.readAllStandardError()); });
        sim.start();
        ASSERT_TRUE(sim.waitForStarted(10000));
        const QRegularExpression listening(R"(listening on [0-9.]+:(\d+))");
        QByteArray out;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                out += sim.readAllStandardOutput();
                return listening.match(QString::fromUtf8(out)).hasMatch();
            },
            10000))
            << out.toStdString();

        windows = createWindows();
        params::SET_PARAM("LX200_Server", "Off"); // no server on the shipped port
        const auto record = [this](const QString &text) { errors << text; };
        for (guard::TReporter *report :
             {&windows->catalogue()->report, &windows->preselect()->report})
            *report = record;
        TMain_View::Wiring wiring = windows->Main_View->wiring();
        wiring.report = record;
        windows->Main_View->wire(wiring);
        params::SET_PARAM("TCP_Remote_Host", "127.0.0.1");
        params::SET_PARAM("TCP_Remote_Port", listening.match(QString::fromUtf8(out)).captured(1));
        params::SET_PARAM("TCP_Server", "On");
        params::SET_PARAM("TCP_Server_Port", QString::number(freePort()));
        params::SET_PARAM("TCP_Clients", "127.0.0.1");
        params::SET_PARAM("Run_Priority", "2");
        params::SET_PARAM("Auto_save", "No");
        main()->show(); // its first showing builds the links
        // The sidereal time comes with the position reports of the link in use.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const QString lst = windows->Main_View->LocalMainSiderialTime()->text().trimmed();
                return !lst.isEmpty() && lst != QLatin1String("0h00m00.0s");
            },
            10000));
    }
    void TearDown() override {
        windows.reset();
        sim.kill();
        sim.waitForFinished(5000);
    }

    static quint16 freePort() {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort();
    }
    QWidget *main() const { return windows->Main_View.get(); }
    QLineEdit *field(const char *name) const {
        return main()->findChild<QLineEdit *>(QLatin1String(name));
    }

    // The go-tos the simulator received so far, and how many locks came before each.
    QList<SimGoto> gotos(QList<int> *locksBefore = nullptr) const {
        static const QRegularExpression line(R"re(go-to (\S+) (\S+) on the)re");
        QList<SimGoto> out;
        int locks = 0;
        for (const QString &entry : log.split(u'\n')) {
            if (entry.contains(QLatin1String("on target")))
                ++locks;
            const QRegularExpressionMatch m = line.match(entry);
            if (!m.hasMatch())
                continue;
            out.append({convert::HOURTOREAL(m.captured(1)), convert::DEGTOREAL(m.captured(2))});
            if (locksBefore)
                locksBefore->append(locks);
        }
        return out;
    }

    // Answers the next catalogue showing: searches TEXT and chooses the first line found, the
    // object of that very name. A failure closes the catalogue, so the test ends.
    static void chooseInCatalogue(const QString &TEXT) {
        mrtest::onModal<TF_list>([TEXT](TF_list *catalogue) {
            const QAbstractItemModel *table = catalogue->ListBox1()->model();
            EXPECT_TRUE(QTest::qWaitFor([&] { return table->rowCount() > 0; }));
            catalogue->SearchStr()->setText(TEXT);
            catalogue->Button3()->click();
            EXPECT_TRUE(QTest::qWaitFor([&] { return !catalogue->busy(); }));
            if (table->rowCount() == 0 || table->index(0, 0).data().toString() != TEXT) {
                ADD_FAILURE() << "no " << TEXT.toStdString() << " first in the catalogue";
                catalogue->reject();
                return;
            }
            catalogue->ListBox1()->selectRow(0);
            catalogue->Button1()->click();
        });
    }
    // Answers the next add dialog with NAME and the coordinates it shows, or with RA and DEC.
    static void nameInAddDialog(const QString &NAME, const QString &RA = QString(),
                                const QString &DEC = QString(), QString *SHOWN_NAME = nullptr) {
        mrtest::onModal<TF_presel_add>([=](TF_presel_add *dialog) {
            if (SHOWN_NAME)
                *SHOWN_NAME = dialog->Object_Name()->text();
            dialog->Object_Name()->setText(NAME);
            if (!RA.isEmpty())
                dialog->Object_RA()->setText(RA);
            if (!DEC.isEmpty())
                dialog->Object_Decl()->setText(DEC);
            dialog->Button1()->click();
        });
    }

    QProcess sim;
    QString log;
    std::unique_ptr<TApp_Windows> windows;
    QStringList errors;
};

// The planetarium's 20-byte go-to request for a position in arcseconds.
QByteArray planetariumGoto(double ra, double dec) {
    QByteArray msg(20, '\0');
    auto *p = reinterpret_cast<uchar *>(msg.data());
    qToLittleEndian<quint16>(20, p);
    qToLittleEndian<quint16>(0, p + 2);
    qToLittleEndian<quint32>(quint32(std::llround(ra / 1296000.0 * 4294967296.0)), p + 12);
    qToLittleEndian<qint32>(qint32(std::llround(dec / 1296000.0 * 4294967296.0)), p + 16);
    return msg;
}

bool near(const SimGoto &got, double ra, double dec) {
    // The wire carries 32-bit floats and the texts keep tenths of a second.
    return std::fabs(got.ra - ra) < 30 && std::fabs(got.dec - dec) < 30;
}

const double kM42Ra = convert::HOURTOREAL("5h35m16.4s");
const double kM42Dec = convert::DEGTOREAL("-5d23'22.8\"");

} // namespace

TEST_F(CatalogueEndToEnd, PickingM42ShowsItsNameFillsTheTargetAndSlews) {
    chooseInCatalogue("M42");
    main()->findChild<QPushButton *>("B_Object")->click();

    EXPECT_EQ(main()->findChild<QLabel *>("L_Object")->text(), QString("M42").leftJustified(50));
    EXPECT_EQ(field("GoTo_RA")->text().toStdString(), "  5h35m16.4s");
    EXPECT_EQ(field("GoTo_Dec")->text().toStdString(), "    -5d23'22.8\"");
    ASSERT_TRUE(QTest::qWaitFor([&] { return gotos().size() == 1; }, 10000)) << log.toStdString();
    EXPECT_TRUE(near(gotos().front(), kM42Ra, kM42Dec)) << log.toStdString();
    // The name stays once a timed text has come and gone over it.
    windows->Main_View->model()->commandRefused();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !windows->Main_View->model()->timedTextShown(); }, 10000));
    EXPECT_EQ(main()->findChild<QLabel *>("L_Object")->text().trimmed(), "M42");
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(CatalogueEndToEnd, AnObservingListIsBuiltSavedLoadedAndRunsAfterEachLock) {
    params::SET_PARAM("Preselect_Delay", "1");
    main()->findChild<QPushButton *>("B_Preselect")->click();
    ASSERT_TRUE(windows->preselect()->isVisible());
    // The list judges what is up by the console's clock: an evening when all three are up at
    // the default site, whatever the hour the test runs at.
    windows->preselect()->now = [] {
        return QDateTime(QDate(2026, 12, 15), QTime(22, 0), QTimeZone::utc());
    };

    // From the catalogue, by hand, and from the planetarium (which does not move the mount
    // while the list is open).
    chooseInCatalogue("M42");
    windows->preselect()->menuItem("Add1")->trigger();
    const double betelgeuseRa = convert::HOURTOREAL("5h55m10.3s");
    const double betelgeuseDec = convert::DEGTOREAL("7d24'25.4\"");
    nameInAddDialog("Betelgeuse", "5h55m10.3s", "7d24'25.4\"");
    windows->preselect()->menuItem("ManualAdd1")->trigger();

    const double pleiadesRa = convert::HOURTOREAL("3h47m28.6s");
    const double pleiadesDec = convert::DEGTOREAL("24d06'19.0\"");
    QString shownName = "not shown";
    nameInAddDialog("Pleiades", QString(), QString(), &shownName);
    QTcpSocket planetarium;
    planetarium.connectToHost(QHostAddress::LocalHost,
                              quint16(params::GET_IPARAM("TCP_Server_Port")));
    ASSERT_TRUE(planetarium.waitForConnected(5000));
    planetarium.write(planetariumGoto(pleiadesRa, pleiadesDec));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return windows->preselect()->entries().size() == 3; }, 10000));
    EXPECT_EQ(shownName, "");
    EXPECT_TRUE(gotos().isEmpty()) << log.toStdString();

    // Saved, emptied, loaded back.
    const QString file = mrtest::freshDir("lists") + "/night.psl";
    mrtest::answerFileDialog(file);
    windows->preselect()->menuItem("Save1")->trigger();
    const QStringList lines = QString::fromUtf8(mrtest::readFile(file)).split("\r\n");
    ASSERT_EQ(lines.size(), 4) << lines.join('|').toStdString();
    // Through the catalogue's position and back to text: the tenth stays.
    EXPECT_TRUE(lines[0].startsWith("M42 5h35m16.4s") && lines[0].contains(" -5d23'22.8\""))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("Betelgeuse 5h55m10.3s")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith("Pleiades 3h47m")) << lines[2].toStdString();
    for (int i = 0; i < 3; ++i) {
        windows->preselect()->ListBox1()->setCurrentRow(0);
        windows->preselect()->menuItem("Delete1")->trigger();
    }
    ASSERT_TRUE(windows->preselect()->entries().isEmpty());
    mrtest::answerFileDialog(file);
    windows->preselect()->menuItem("Load1")->trigger();
    ASSERT_EQ(windows->preselect()->entries().size(), 3);

    // GoTo sends the first entry; every lock brings the next one after Preselect_Delay.
    windows->preselect()->B_Left()->click();
    QList<int> locksBefore;
    ASSERT_TRUE(QTest::qWaitFor([&] { return gotos().size() >= 3; }, 60000)) << log.toStdString();
    const QList<SimGoto> got = gotos(&locksBefore);
    windows->preselect()->hide();
    EXPECT_TRUE(near(got[0], kM42Ra, kM42Dec)) << log.toStdString();
    EXPECT_TRUE(near(got[1], betelgeuseRa, betelgeuseDec)) << log.toStdString();
    EXPECT_TRUE(near(got[2], pleiadesRa, pleiadesDec)) << log.toStdString();
    EXPECT_EQ(locksBefore.mid(0, 3), QList<int>({0, 1, 2})) << log.toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}
