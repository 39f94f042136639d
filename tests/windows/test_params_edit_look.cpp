// How the parameter editor shows the console's own settings: whole tab names at every scale
// and in both languages, explanations in the normal text colour, and a site angle the console
// cannot read marked with its reason.
#include "frame/language.h"
#include "frame/params.h"
#include "frame/size.h"
#include "frame/system_init.h"
#include "test_env.h"
#include "windows/param_row.h"
#include "windows/params_edit.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTabBar>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

using namespace params;

namespace {

// Each case here runs on process-wide state: the parameter table, the configuration path, the
// language list and the window scale. SetUp rebuilds the table and its file in a fresh folder. A
// test then picks a language and, where needed, a scale before it constructs an editor, and
// reaches the widgets through row() or the view's accessors while the window is shown.
class ParamEditorLook : public ::testing::Test {
protected:
    void SetUp() override {
        // The closing slash matters, because path and file name are joined by plain concatenation.
        system_init::CONFIGPATH = mrtest::freshDir("editor-look") + "/";
        system_init::CONFIGFILE = "mountrix_remote.ini";
        clearParams();
        INIT_PARAM();
        SAVE_PARAM(QString());
    }
    void TearDown() override {
        clearParams();
        // Language and scale outlive a test, so without this reset the next case in the same
        // process would start with them.
        language::OBJECT_LIST.clear();
        size::WIN_SCALE = false;
        size::WIN_RESIZE = 1;
    }

    // Opens a new editor; `inside` runs while it is shown, then Cancel closes it.
    void openOwn(const std::function<void(Tparam_view &)> &inside) {
        Tparam_view view;
        // Queued before editOwn() because that call blocks until the window closes; the timer
        // fires once its event loop runs. Capturing by reference is sound since openOwn() cannot
        // return earlier. A failed ASSERT in `inside` returns from that lambda only, so Cancel
        // still follows and the test does not hang.
        QTimer::singleShot(0, [&] {
            inside(view);
            view.Cancel_ButtonClick();
        });
        view.editOwn();
    }

    const ParamRow *row(const Tparam_view &view, const char *name) const {
        // Form rows are looked up by the parameter's index in the table, so both must keep the
        // same order. An index outside the list, including a negative one turned huge by the cast,
        // makes at() throw.
        return view.FORM_LIST().at(std::size_t(GET_PARAM_INDEX(name))).own;
    }
};

} // namespace

TEST_F(ParamEditorLook, TabNamesAreWholeAtBothScalesInBothLanguages) {
    for (const char *file : {"/data/mountrix_remote.lng", "/data/mountrix_remote.de.lng"})
        for (const double scale : {1.0, 1.8}) {
            SCOPED_TRACE(QStringLiteral("%1 at %2").arg(file).arg(scale).toStdString());
            language::OBJECT_LIST = language::READ_LANGUAGE(QString(MR_SOURCE_DIR) + file);
            size::WIN_SCALE = true;
            size::WIN_RESIZE = scale;
            openOwn([&](Tparam_view &view) {
                const QTabBar *tabs = view.TabControl1();
                ASSERT_EQ(tabs->count(), 6);
                const QFontMetrics metrics(tabs->font());
                for (int i = 0; i < tabs->count(); ++i) {
                    // QRect::right() is the last pixel inside the rectangle, hence the limit of
                    // width() - 1: in a bar 300 wide, a tab may end at 299 at most.
                    const QRect tab = tabs->tabRect(i);
                    SCOPED_TRACE(tabs->tabText(i).toStdString());
                    // Every tab inside the bar, wide and high enough for its whole name.
                    EXPECT_LE(tab.right(), tabs->width() - 1);
                    EXPECT_GE(tab.width(), metrics.horizontalAdvance(tabs->tabText(i)));
                    EXPECT_GE(tab.height(), metrics.height());
                    EXPECT_LE(tab.bottom(), view.ScrollBox1()->y());
                }
            });
        }
}

TEST_F(ParamEditorLook, ExplanationsAreInTheNormalTextColour) {
    language::OBJECT_LIST = language::READ_LANGUAGE(MR_SOURCE_DIR "/data/mountrix_remote.lng");
    openOwn([&](Tparam_view &view) {
        for (const form_param_t &r : view.FORM_LIST()) {
            SCOPED_TRACE(r.own->spec().name.toStdString());
            EXPECT_TRUE(r.own->note()->isEnabled());
            // A widget's palette answers for its current state, so a disabled note would give the
            // greyed colour here and differ from its label.
            EXPECT_EQ(r.own->note()->palette().color(QPalette::WindowText),
                      r.own->label()->palette().color(QPalette::WindowText));
        }
    });
}

TEST_F(ParamEditorLook, ASiteAngleIsTakenEitherWayOrMarkedWithItsReason) {
    language::OBJECT_LIST = language::READ_LANGUAGE(MR_SOURCE_DIR "/data/mountrix_remote.lng");
    struct Case {
        const char *typed;
        bool marked;
    };
    // Decimal degrees and the d ' " form both pass. A word, a latitude beyond 90, a decimal comma
    // and an empty text are marked.
    const Case cases[] = {{"35.68", false}, {"-33d30'00\"", false}, {"north", true},
                          {"91", true},     {"35,68", true},        {"", true}};
    openOwn([&](Tparam_view &view) {
        QLineEdit *lat = qobject_cast<QLineEdit *>(row(view, "Lat")->input());
        ASSERT_TRUE(lat);
        // Taken before any typing, so the comparison relies on the opening latitude being an
        // acceptable one.
        const QColor normal = lat->palette().color(QPalette::Base);
        for (const Case &c : cases) {
            SCOPED_TRACE(c.typed);
            lat->setText(c.typed);
            EXPECT_EQ(lat->palette().color(QPalette::Base) != normal, c.marked);
            // The reason carries a sample angle, 35.68 in the other form: 0.68 * 60 = 40.8 gives
            // 40', and 0.8 * 60 gives 48".
            EXPECT_EQ(lat->toolTip().contains("35d40'48\""), c.marked);
        }
    });
}

// An allowed client that would admit nobody (a name, a network that is none) is marked with
// the entry and why, as it is typed.
TEST_F(ParamEditorLook, AnAllowedClientThatAdmitsNobodyIsMarked) {
    language::OBJECT_LIST = language::READ_LANGUAGE(MR_SOURCE_DIR "/data/mountrix_remote.lng");
    struct Case {
        const char *typed;
        const char *stray; // nullptr: not marked
    };
    // An empty list and the empty entry after a closing semicolon are fine. An IPv4 prefix ends at
    // 32, so /33 is marked, and a blank after a semicolon counts as part of its entry, which then
    // is no address.
    const Case cases[] = {{"127.0.0.1;192.168.1.0/24", nullptr},
                          {"127.0.0.1;fd00::/8;", nullptr},
                          {"", nullptr},
                          {"127.0.0.1;phone.local", "phone.local"},
                          {"192.168.1.0/33", "192.168.1.0/33"},
                          {"127.0.0.1; 192.168.1.5", " 192.168.1.5"}};
    openOwn([&](Tparam_view &view) {
        QLineEdit *clients = qobject_cast<QLineEdit *>(row(view, "TCP_Clients")->input());
        ASSERT_TRUE(clients);
        const QColor normal = clients->palette().color(QPalette::Base);
        for (const Case &c : cases) {
            SCOPED_TRACE(c.typed);
            clients->setText(c.typed);
            EXPECT_EQ(clients->palette().color(QPalette::Base) != normal, c.stray != nullptr);
            EXPECT_EQ(clients->toolTip().isEmpty(), c.stray == nullptr);
            if (c.stray) {
                // The stray text is compared exactly as typed, leading blank included.
                EXPECT_TRUE(clients->toolTip().startsWith(
                    QStringLiteral("\"%1\" is no address").arg(c.stray)))
                    << clients->toolTip().toStdString();
            }
        }
    });
}

TEST_F(ParamEditorLook, SaveAndExitRefuseASiteTheConsoleCannotRead) {
    // The window stays open on the Site tab with the reason; the table and the file keep the
    // site, and the decimal form once typed is saved as typed.
    language::OBJECT_LIST = language::READ_LANGUAGE(MR_SOURCE_DIR "/data/mountrix_remote.lng");
    const QString path = system_init::CONFIGPATH + system_init::CONFIGFILE;
    const QByteArray before = mrtest::readFile(path);
    QStringList errors;
    Tparam_view view;
    // Collects the messages, so the refusals can be counted after the window has closed.
    view.report = [&](const QString &text) { errors << text; };
    QTimer::singleShot(0, [&] {
        qobject_cast<QLineEdit *>(row(view, "Long")->input())->setText("east");
        // Both handlers run in turn on the same unreadable text; the first refusal must leave the
        // window open for the second.
        for (const auto &press : {&Tparam_view::Save_ButtonClick, &Tparam_view::Exit_ButtonClick})
            (view.*press)();
        EXPECT_TRUE(view.isVisible());
        EXPECT_EQ(view.TabControl1()->tabText(view.TabControl1()->currentIndex()), "Site");
        qobject_cast<QLineEdit *>(row(view, "Long")->input())->setText("139.69");
        // This save has to succeed: nothing else in the lambda closes the window, and editOwn()
        // would go on waiting.
        view.Save_ButtonClick();
    });
    EXPECT_EQ(view.editOwn(), Tparam_view::MR_OK);
    // One message for each refused press and none for the final save: 1 + 1 + 0 = 2.
    ASSERT_EQ(errors.size(), 2);
    EXPECT_TRUE(errors[0].startsWith("Longitude: Not an angle")) << errors[0].toStdString();
    EXPECT_EQ(GET_PARAM("Long"), "139.69");
    EXPECT_NE(mrtest::readFile(path), before);
    EXPECT_TRUE(mrtest::readFile(path).contains("Long = 139.69\r\n"));
}
