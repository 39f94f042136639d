// The controller's parameter set end to end with the mount simulator program on loopback:
// fetched, edited in the editor in two sections, saved and sent back; after the simulator is
// restarted with the same parameter file the console fetches the new values. The set saved as
// a file from the editor, compared with a changed copy and loaded from it.
#include "frame/params.h"
#include "links/ctrl_session.h"
#include "links/param_transfer.h"
#include "modal.h"
#include "sim_process.h"
#include "test_env.h"
#include "windows/params_edit.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

using mrtest::TSimProcess;
using param_transfer::TParamTransfer;

namespace {

constexpr int WAIT_MS = 10000;

// The console's controller session, with the exchange on it.
class TConsoleLink {
public:
    explicit TConsoleLink(quint16 port) : transfer(*session.transfer) {
        if (params::GET_PARAM("TCP_Remote_Host").isEmpty())
            params::INIT_PARAM(); // the console's own table, where the link's address lives
        params::SET_PARAM("TCP_Remote_Host", "127.0.0.1");
        params::SET_PARAM("TCP_Remote_Port", QString::number(port));
        params::SET_PARAM("TCP_Server", "Off");
        session.scanPlan = nullptr;
        session.objectLine = [] { return QStringLiteral("M 31"); };
        QObject::connect(&transfer, &TParamTransfer::arrived, [this] { ++arrived; });
        QObject::connect(&transfer, &TParamTransfer::sent, [this] { ++sent; });
        QObject::connect(&transfer, &TParamTransfer::failed,
                         [this](const QString &m) { failures << m; });
        session.start();
    }

    // Connects, requests the set and waits for it.
    bool fetch() {
        if (!QTest::qWaitFor([&] { return session.linkIsUp(); }, WAIT_MS))
            return false;
        return transfer.request() && QTest::qWaitFor([&] { return arrived > 0; }, WAIT_MS);
    }
    QString value(const QString &name) const {
        for (const params::param_t &p : transfer.REM_PARAMS)
            if (p.NAME == name)
                return p.VALUE;
        return "(missing)";
    }

    ctrl_session::CtrlSession session;
    TParamTransfer &transfer;
    int arrived = 0;
    int sent = 0;
    QStringList failures;
};

int rowOf(const params::PARAM_LIST_T &table, const QString &name) {
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i].NAME == name)
            return int(i);
    return -1;
}

void selectTab(Tparam_view &view, const QString &name) {
    for (int i = 0; i < view.TabControl1()->count(); ++i)
        if (view.TabControl1()->tabText(i) == name)
            view.TabControl1()->setCurrentIndex(i);
}

} // namespace

TEST(ParamEndToEnd, EditedInTheEditorSentAndKeptAcrossASimulatorRestart) {
    if (!QFile::exists(QCoreApplication::applicationDirPath() + "/mountrix_sim"))
        GTEST_SKIP() << "mountrix_sim is not built";
    const QString paramFile = mrtest::freshDir("sim-params") + "/sim.ini";
    Tparam_view view;
    {
        TSimProcess sim(paramFile);
        ASSERT_NE(sim.port, 0);
        TConsoleLink console(sim.port);
        ASSERT_TRUE(console.fetch()) << console.failures.join("; ").toStdString();
        EXPECT_EQ(console.value("Sun_Check"), "Yes");
        params::PARAM_LIST_T &table = console.transfer.REM_PARAMS;

        // The operator changes one value on the Site page and one on the Limits page.
        QTimer::singleShot(0, [&] {
            selectTab(view, "Site");
            const form_param_t &latitude = view.FORM_LIST().at(rowOf(table, "Latitude"));
            ASSERT_TRUE(latitude.EDT && latitude.EDT->isVisible());
            latitude.EDT->setText("45d30'00.0\"");
            selectTab(view, "Limits");
            const form_param_t &sunCheck = view.FORM_LIST().at(rowOf(table, "Sun_Check"));
            ASSERT_TRUE(sunCheck.CBOX && sunCheck.CMB->isVisible());
            sunCheck.CMB->setCurrentText("No");
            view.Save_ButtonClick();
        });
        QTimer::singleShot(WAIT_MS, &view, [&] { view.reject(); }); // should an edit step fail
        ASSERT_EQ(view.editRemote(table), Tparam_view::MR_OK);
        ASSERT_TRUE(view.REM_PARAM_SEND);
        console.transfer.sendModified();
        ASSERT_TRUE(QTest::qWaitFor([&] { return console.sent > 0; }, WAIT_MS));
        // The simulator keeps what it accepted in its file.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return mrtest::readFile(paramFile).contains("Sun_Check = False"); }, WAIT_MS));
        EXPECT_TRUE(console.failures.isEmpty()) << console.failures.join("; ").toStdString();
    }

    TSimProcess restarted(paramFile);
    ASSERT_NE(restarted.port, 0);
    TConsoleLink console(restarted.port);
    ASSERT_TRUE(console.fetch()) << console.failures.join("; ").toStdString();
    EXPECT_EQ(console.value("Latitude"), "45d30'00.0\"");
    EXPECT_EQ(console.value("Sun_Check"), "No");
    EXPECT_EQ(console.value("Slew_Rate"), "4") << "what was not edited is as it was";
}

// The set as a file: saved from the editor as received, a changed copy compared and loaded into
// the rows, then sent; the simulator takes the values within its ranges and keeps the one
// beyond (a sun limit of 120 degrees), and the name it does not know is never sent.
TEST(ParamEndToEnd, SetSavedComparedAndLoadedFromAFile) {
    if (!QFile::exists(TSimProcess::program()))
        GTEST_SKIP() << "mountrix_sim is not built";
    const QString folder = mrtest::freshDir("param-set-file");
    TSimProcess sim(folder + "/sim.ini");
    ASSERT_NE(sim.port, 0);
    TConsoleLink console(sim.port);
    ASSERT_TRUE(console.fetch()) << console.failures.join("; ").toStdString();
    params::PARAM_LIST_T &table = console.transfer.REM_PARAMS;
    const QString saved = folder + "/backup.txt";
    const QString changed = folder + "/changed.txt";
    QStringList told;
    Tparam_view view;

    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(view.loadSetButton()->isVisible());
        mrtest::answerFileDialog(saved);
        view.saveSetClicked();
        QByteArray file = mrtest::readFile(saved);
        EXPECT_TRUE(file.contains("\r\n[Limits]\r\nHorizon = 0\r\nSun_Check = True\r\n"));
        file.replace("Slew_Rate = 4", "Slew_Rate = 6")
            .replace("Sun_Check = True", "Sun_Check = False")
            .replace("Sun_Limit = 15", "Sun_Limit = 120");
        ASSERT_TRUE(mrtest::writeFile(changed, file + "[Dome]\r\nShutter = Open\r\n"));

        mrtest::answerFileDialog(changed);
        mrtest::answerMessageBox(&told);
        view.compareSetClicked();
        for (const char *name : {"Slew_Rate", "Sun_Check", "Sun_Limit"})
            EXPECT_EQ(view.setFileMark(rowOf(table, name)).isEmpty(), false) << name;
        EXPECT_EQ(view.setFileMark(rowOf(table, "Sun_Check")), "In the file: False");
        EXPECT_EQ(view.setFileMark(rowOf(table, "Horizon")), "");
        EXPECT_EQ(view.FORM_LIST().at(rowOf(table, "Slew_Rate")).EDT->text(), "4");

        mrtest::answerFileDialog(changed);
        mrtest::answerMessageBox(&told);
        view.loadSetClicked();
        EXPECT_EQ(view.FORM_LIST().at(rowOf(table, "Slew_Rate")).EDT->text(), "6");
        EXPECT_EQ(view.FORM_LIST().at(rowOf(table, "Sun_Check")).CMB->currentText(), "No");
        EXPECT_EQ(view.setFileMark(rowOf(table, "Sun_Limit")), "From the file; the editor had: 15");
        view.Save_ButtonClick();
    });
    QTimer::singleShot(4 * WAIT_MS, &view, [&] { view.reject(); }); // should a step fail
    ASSERT_EQ(view.editRemote(table), Tparam_view::MR_OK);
    ASSERT_EQ(told.size(), 2);
    EXPECT_TRUE(told[0].contains("differ from " + changed + ": 3; not in the file: 0."))
        << told[0].toStdString();
    EXPECT_TRUE(told[0].contains("Not known to the controller: Shutter = Open"));
    EXPECT_TRUE(told[1].contains("taken from " + changed + ": 3.")) << told[1].toStdString();
    EXPECT_TRUE(told[1].contains("not sent: Shutter = Open"));
    EXPECT_EQ(rowOf(table, "Shutter"), -1);

    console.transfer.sendModified();
    ASSERT_TRUE(QTest::qWaitFor([&] { return console.sent > 0; }, WAIT_MS));
    console.arrived = 0;
    ASSERT_TRUE(console.transfer.request());
    ASSERT_TRUE(QTest::qWaitFor([&] { return console.arrived > 0; }, WAIT_MS));
    EXPECT_EQ(console.value("Slew_Rate"), "6");
    EXPECT_EQ(console.value("Sun_Check"), "No");
    EXPECT_EQ(console.value("Sun_Limit"), "15") << "beyond the simulator's range: refused";
    EXPECT_TRUE(console.failures.isEmpty()) << console.failures.join("; ").toStdString();
}
