// The main window for the operator at night: a close that always ends (the dialog after a
// failed automatic save), settings that could not be used said once at start, readable text on
// every lock and warning colour, and auxiliary windows that open beside the main window.
#include "frame/colors.h"
#include "links/ctrl_protocol.h"
#include "main_view_fixture.h"
#include "windows/emergency.h"
#include "windows/manual.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace cp = ctrl_protocol;
using telescope::TSaveFailed;

namespace {

// The main window with automatic save on a parameter file whose folder does not exist.
class CloseDialog : public MainViewTest {
protected:
    void SetUp() override {
        MainViewTest::SetUp();
        params::SET_PARAM("Auto_save", "Yes");
        folder = mrtest::homeDir() + "/close-" + QString::number(++round) + "/";
        system_init::CONFIGPATH = folder;
        view->show();
    }
    // Answers in turn; records what the window asked.
    void answer(std::vector<TSaveFailed> answers) {
        TMain_View::Wiring wiring = view->wiring();
        wiring.askSaveFailed = [this, answers](const QString &file, const QString &reason) {
            asked << file;
            reasons << reason;
            // in turn, the last one again when the window asks more often
            const TSaveFailed next =
                answers[std::min<std::size_t>(std::size_t(asked.size()), answers.size()) - 1];
            if (next == TSaveFailed::RETRY)
                QDir().mkpath(folder); // the operator mounted the disk again
            return next;
        };
        view->wire(wiring);
    }
    QString file() const { return folder + system_init::CONFIGFILE; }

    static inline int round = 0;
    QString folder;
    QStringList asked, reasons;
};

TEST_F(CloseDialog, CancelKeepsTheWindowOpenAndAsksAgainNextTime) {
    answer({TSaveFailed::CANCEL});
    EXPECT_FALSE(view->close());
    EXPECT_TRUE(view->isVisible());
    EXPECT_FALSE(view->close());
    EXPECT_EQ(asked, (QStringList{file(), file()}));
    EXPECT_TRUE(reasons[0].contains(file())) << reasons[0].toStdString();
}

TEST_F(CloseDialog, RetrySavesOnceTheFolderIsThereAndCloses) {
    answer({TSaveFailed::RETRY});
    params::SET_PARAM("Warn_Time", "7");
    EXPECT_TRUE(view->close());
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(asked.size(), 1); // the retry wrote the file
    EXPECT_TRUE(mrtest::readFile(file()).contains("Warn_Time = 7"));
}

TEST_F(CloseDialog, CloseWithoutSavingClosesAndWritesNothing) {
    answer({TSaveFailed::CloseWithoutSaving});
    EXPECT_TRUE(view->close());
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(asked.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(folder));
}

// The window's own dialog, driven as the operator would: three choices, and the place where the
// settings would have been written.
TEST_F(CloseDialog, TheMessageBoxOffersTheThreeChoices) {
    QStringList buttons;
    QString informative;
    const auto clickWhenShown = [&](const QString &caption) {
        QTimer::singleShot(0, [&, caption] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            buttons.clear();
            for (QAbstractButton *b : box->buttons())
                buttons << b->text().remove(u'&');
            informative = box->informativeText();
            for (QAbstractButton *b : box->buttons())
                if (b->text().remove(u'&') == caption)
                    b->click();
        });
    };
    clickWhenShown("Cancel");
    EXPECT_FALSE(view->close());
    buttons.sort();
    EXPECT_EQ(buttons, (QStringList{"Cancel", "Close without saving", "Retry"}));
    EXPECT_TRUE(informative.startsWith("They would have been written to " + file() + "."))
        << informative.toStdString();

    clickWhenShown("Close without saving");
    EXPECT_TRUE(view->close());
    EXPECT_FALSE(view->isVisible());
}

// The parameter file of the private home, restored when the test ends: a start-up of a later
// test that reports would show a message box.
class HomeParameterFile {
public:
    explicit HomeParameterFile(const QByteArray &content)
        : path(mrtest::homeDir() + "/Mountrix/mountrix_remote.ini"), before(mrtest::readFile(path)),
          existed(QFileInfo::exists(path)) {
        mrtest::writeFile(path, content);
    }
    ~HomeParameterFile() {
        if (existed)
            mrtest::writeFile(path, before);
        else
            QFile::remove(path);
    }
    const QString path;

private:
    const QByteArray before;
    const bool existed;
};

TEST(StartReport, UnusableSettingsAreSaidOnceInOneMessage) {
    HomeParameterFile file("[Window]\r\nLock_Color = blue\r\nEmergency_Button = yes\r\n"
                           "[connect]\r\nTCP_Remote_Port = abc\r\nTCP_Server = Off\r\n");
    QStringList reported;
    {
        const std::unique_ptr<TApp_Windows> owner = createWindows();
        params::SET_PARAM("LX200_Server", "Off"); // no server on the shipped port
        TApp_Windows &windows = *owner;
        TMain_View::Wiring wiring = windows.Main_View->wiring();
        wiring.report = [&](const QString &text) { reported << text; };
        windows.Main_View->wire(wiring);
        QTest::qWait(50);
        EXPECT_EQ(params::GET_IPARAM("Lock_Color"), 0x0000FF00);
        EXPECT_EQ(params::GET_IPARAM("TCP_Remote_Port"), 10000);
        EXPECT_TRUE(params::GET_BPARAM("Emergency_Button"));
    }
    ASSERT_EQ(reported.size(), 1);
    EXPECT_EQ(reported[0], "The parameter file " + file.path +
                               " holds values that cannot be used:\n"
                               "line 2: Lock_Color = blue ($0000FF00 is used instead)\n"
                               "line 5: TCP_Remote_Port = abc (10000 is used instead)");
}

TEST_F(MainViewTest, TelescopeFieldsKeepReadableTextOnAnyColour) {
    const QColor black(0, 0, 0), light(245, 245, 245);
    const auto text = [this] { return view->tele_RA()->palette().color(QPalette::Text); };
    params::SET_PARAM("Lock_Color", "$00800000"); // navy
    params::SET_PARAM("Flip_Color", "$0000FFFF"); // yellow
    const auto target = [this](int value) {
        cp::TAlert alert;
        alert.flags = cp::MSG_LOCK | cp::MSG_FLRNG | cp::MSG_PARK;
        alert.VALUE = quint8(value);
        view->model()->onAlert(alert);
    };
    target(cp::MSG_LOCK);
    EXPECT_EQ(text(), light);
    EXPECT_EQ(view->tele_dec()->palette().color(QPalette::Text), light);
    target(cp::MSG_FLRNG);
    EXPECT_EQ(text(), black);
    target(cp::MSG_LOCK);
    // A lost link greys the light text towards the navy, and the live text comes back light.
    view->ONCTRLDISC();
    EXPECT_NE(text(), light);
    EXPECT_NE(text(), black);
    view->onPositionReport(cp::TPosition{});
    EXPECT_EQ(text(), light);
    // A warning on the object line: black on red contrasts more than white.
    params::SET_PARAM("Warn_Color", "$000000FF");
    cp::TAlert sun;
    sun.flags = cp::MSG_SUN;
    sun.VALUE = 1;
    view->model()->onAlert(sun);
    EXPECT_EQ(view->L_Object()->palette().color(QPalette::WindowText), black);
}

// A main window of 400 x 300 at the top left of the offscreen screen (800 x 600).
class Placement : public MainViewTest {
protected:
    void SetUp() override {
        MainViewTest::SetUp();
        view->setGeometry(0, 0, 400, 300);
        view->show();
        screen = view->screen()->availableGeometry();
    }
    void expectBeside(const QWidget *w) {
        const QRect r = w->frameGeometry();
        EXPECT_FALSE(r.intersects(view->frameGeometry()))
            << w->objectName().toStdString() << " over the main window";
        EXPECT_TRUE(screen.contains(r)) << w->objectName().toStdString();
    }
    QRect screen;
};

TEST_F(Placement, EmergencyAndManualWindowsOpenBesideTheMainWindow) {
    ASSERT_GE(screen.width(), 800);
    params::SET_PARAM("Emergency_Button", "Yes");
    view->FormActivate();
    TF_Emergency *F_Emergency = windows->emergency();
    TF_Manual *F_Manual = windows->manual();
    ASSERT_TRUE(F_Emergency->isVisible());
    expectBeside(F_Emergency);
    EXPECT_TRUE(F_Emergency->windowFlags() & Qt::WindowStaysOnTopHint);

    view->B_ManualClick();
    ASSERT_TRUE(F_Manual->isVisible());
    expectBeside(F_Manual);
    EXPECT_FALSE(F_Manual->frameGeometry().intersects(F_Emergency->frameGeometry()));

    // Where the operator moves an open window, it stays.
    F_Manual->move(600, 10);
    view->B_ManualClick();
    EXPECT_EQ(F_Manual->pos(), QPoint(600, 10));
    F_Emergency->move(700, 20);
    view->FormActivate();
    EXPECT_EQ(F_Emergency->pos(), QPoint(700, 20));
}

TEST_F(Placement, EmergencyWindowClosesOnlyWhenTheParameterIsOff) {
    params::SET_PARAM("Emergency_Button", "Yes");
    view->FormActivate();
    TF_Emergency *F_Emergency = windows->emergency();
    EXPECT_FALSE(F_Emergency->close());
    EXPECT_TRUE(F_Emergency->isVisible());
    params::SET_PARAM("Emergency_Button", "No");
    view->FormActivate();
    EXPECT_FALSE(F_Emergency->isVisible());
}

} // namespace
