// The controller's parameter set end to end with the mount simulator program on loopback:
// fetched, edited in the editor in two sections, saved and sent back; after the simulator is
// restarted with the same parameter file the console fetches the new values.
#include "frame/params.h"
#include "links/ctrl_session.h"
#include "links/param_transfer.h"
#include "test_env.h"
#include "windows/params_edit.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

using param_transfer::TParamTransfer;

namespace {

constexpr int WAIT_MS = 10000;

// The simulator program serving on a port the system chose.
class TSimProcess {
public:
    explicit TSimProcess(const QString &paramFile) {
        process.start(QCoreApplication::applicationDirPath() + "/mountrix_sim",
                      {"--host", "127.0.0.1", "--port", "0", "--param-file", paramFile});
        if (!process.waitForStarted(WAIT_MS))
            return;
        QByteArray out;
        (void)QTest::qWaitFor(
            [&] {
                out += process.readAllStandardOutput();
                return out.contains('\n');
            },
            WAIT_MS);
        const QRegularExpressionMatch match =
            QRegularExpression("listening on 127\\.0\\.0\\.1:(\\d+)").match(QString::fromUtf8(out));
        if (match.hasMatch())
            port = quint16(match.captured(1).toUInt());
    }
    ~TSimProcess() {
        process.terminate();
        if (!process.waitForFinished(WAIT_MS))
            process.kill();
        process.waitForFinished(WAIT_MS);
    }

    QProcess process;
    quint16 port = 0;
};

// The console's controller session, with the exchange on it.
class TConsoleLink {
public:
    explicit TConsoleLink(quint16 port) : transfer(*session.TRANSFER) {
        if (params::GET_PARAM("TCP_Remote_Host").isEmpty())
            params::INIT_PARAM(); // the console's own table, where the link's address lives
        params::SET_PARAM("TCP_Remote_Host", "127.0.0.1");
        params::SET_PARAM("TCP_Remote_Port", QString::number(port));
        params::SET_PARAM("TCP_Server", "Off");
        session.ADDRESS_LIST = [] { return QStringList(); };
        session.OBJECT_LINE = [] { return QStringLiteral("M 31"); };
        QObject::connect(&transfer, &TParamTransfer::ARRIVED, [this] { ++arrived; });
        QObject::connect(&transfer, &TParamTransfer::SENT, [this] { ++sent; });
        QObject::connect(&transfer, &TParamTransfer::FAILED,
                         [this](const QString &m) { failures << m; });
        session.START();
    }

    // Connects, requests the set and waits for it.
    bool fetch() {
        if (!QTest::qWaitFor([&] { return session.LINK_IS_UP(); }, WAIT_MS))
            return false;
        return transfer.REQUEST() && QTest::qWaitFor([&] { return arrived > 0; }, WAIT_MS);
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
        ASSERT_EQ(view.EDIT_REMOTE(table), Tparam_view::MR_OK);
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
