// The parameter editor on the console's own table and on a controller's table: tabs and rows
// (the own rows from the parameter table, marked and reset when they differ from the
// default), Exit, Save (file or send flag), Cancel, a save that fails, hidden sections and a
// table without visible sections.
#include "frame/language.h"
#include "frame/param_table.h"
#include "frame/params.h"
#include "frame/system_init.h"
#include "test_env.h"
#include "windows/param_row.h"
#include "windows/params_edit.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QToolButton>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

using namespace params;

namespace {

const QString RED = "#ff0000";

// A parameter file writer whose writes fail from the n-th on, as when the disk fills up.
class TFillingDisk : public safe_file::FileWriter {
public:
    explicit TFillingDisk(int failFrom) : failFrom(failFrom) {}

protected:
    bool writeAll(QFileDevice &file, const QByteArray &data, QString *error) const override {
        if (++writes < failFrom)
            return FileWriter::writeAll(file, data, error);
        *error = QStringLiteral("No space left on device");
        return false;
    }

private:
    int failFrom;
    mutable int writes = 0;
};

QStringList tabs(const Tparam_view &view) {
    QStringList names;
    for (int i = 0; i < view.TabControl1()->count(); ++i)
        names << view.TabControl1()->tabText(i);
    return names;
}

// A row's name label: the stored name is its text (the controller's rows) or its tooltip (the
// console's own rows, labelled readably).
QLabel *nameLabel(const form_param_t &row) {
    return row.own ? row.own->label() : row.LAB;
}
QString nameOf(const form_param_t &row) {
    return row.own ? row.own->label()->toolTip() : row.LAB->text();
}

// Names of the rows shown on the current page, top to bottom.
QStringList shownRows(const Tparam_view &view) {
    QList<std::pair<int, QString>> rows;
    for (const form_param_t &row : view.FORM_LIST())
        if (nameLabel(row)->isVisible())
            rows << std::pair{nameLabel(row)->y(), nameOf(row)};
    std::sort(rows.begin(), rows.end());
    QStringList names;
    for (const auto &row : rows)
        names << row.second;
    return names;
}

QWidget *field(const form_param_t &row) {
    if (row.own)
        return row.own->input();
    return row.CBOX ? static_cast<QWidget *>(row.CMB) : row.EDT;
}

template <typename Control> Control *control(const form_param_t &row) {
    return qobject_cast<Control *>(field(row));
}

// The background colour of a row's input field.
QString base(const form_param_t &row) {
    return (row.CBOX ? static_cast<QWidget *>(row.CMB->lineEdit()) : row.EDT)
        ->palette()
        .color(QPalette::Base)
        .name();
}

void selectTab(Tparam_view &view, const QString &name) {
    for (int i = 0; i < view.TabControl1()->count(); ++i)
        if (view.TabControl1()->tabText(i) == name)
            view.TabControl1()->setCurrentIndex(i);
}

// The console's own table with its defaults, in a fresh configuration folder with its file.
class ParamEditor : public ::testing::Test {
protected:
    void SetUp() override {
        dir = mrtest::freshDir("editor") + "/";
        system_init::CONFIGPATH = dir;
        system_init::CONFIGFILE = "mountrix_remote.ini";
        clearParams();
        INIT_PARAM();
        SAVE_PARAM(QString());
        QFile::remove(dir + "mountrix_remote.old");
        view.report = [this](const QString &text) { errors << text; };
    }
    void TearDown() override { clearParams(); }

    // Opens the editor; `inside` runs while it is shown, then Cancel closes it unless `inside`
    // closed it already. The result.
    int open(const std::function<int()> &opening, const std::function<void()> &inside) {
        QTimer::singleShot(0, [&] {
            inside();
            if (view.isVisible())
                view.Cancel_ButtonClick();
        });
        return opening();
    }
    int openOwn(const std::function<void()> &inside) {
        return open([&] { return view.editOwn(); }, inside);
    }
    int openRemote(PARAM_LIST_T &table, const std::function<void()> &inside) {
        return open([&] { return view.editRemote(table); }, inside);
    }

    const form_param_t &row(const QString &name) const {
        return view.FORM_LIST().at(std::size_t(GET_PARAM_INDEX(name)));
    }
    QByteArray file() const { return mrtest::readFile(dir + "mountrix_remote.ini"); }

    QString dir;
    QStringList errors;
    Tparam_view view;
};

// A controller's table: `count` entries in sections of 15, every fourth a switch.
PARAM_LIST_T controllerTable(int count) {
    PARAM_LIST_T table;
    int len = 0;
    for (int n = 0; n < count; ++n)
        PARAM_REMOTE_ADD(table, len, QString("Setting_%1").arg(n),
                         n % 4 == 0 ? "Yes" : QString::number(n), QString("Part%1").arg(n / 15),
                         n % 4 == 0 ? "No;Yes" : "", "", n % 4 == 0 ? "False;True" : "");
    return table;
}

} // namespace

TEST_F(ParamEditor, OwnRowsAreBuiltFromTheTableWithReadableLabels) {
    language::OBJECT_LIST = language::READ_LANGUAGE(MR_SOURCE_DIR "/data/mountrix_remote.lng");
    const int result = openOwn([&] {
        // The sections in the operator's words (the file keeps their names).
        EXPECT_EQ(tabs(view), (QStringList{"Window", "Connections", "Observing", "Site",
                                           "Catalogue", "Controller"}));
        EXPECT_EQ(view.TabControl1()->currentIndex(), 0);
        const QStringList window = shownRows(view);
        // Settings the console does not act on are left out (the file keeps them).
        ASSERT_EQ(window.size(), 12);
        EXPECT_EQ(window.first(), "Window_Scale");
        EXPECT_EQ(window.last(), "Language");
        // Every own row: the control of its kind, within its range, at its place, unmarked.
        for (int i = 0; i < int(view.FORM_LIST().size()); ++i) {
            const form_param_t &r = view.FORM_LIST()[std::size_t(i)];
            ASSERT_TRUE(r.own);
            const param_table::ParamSpec &spec = r.own->spec();
            SCOPED_TRACE(spec.name.toStdString());
            using param_table::Kind;
            switch (spec.kind) {
            case Kind::Switch:
                EXPECT_TRUE(control<QCheckBox>(r));
                break;
            case Kind::Choice:
                ASSERT_TRUE(control<QComboBox>(r));
                EXPECT_FALSE(control<QComboBox>(r)->isEditable());
                EXPECT_EQ(control<QComboBox>(r)->count(), spec.allowed.count(';') + 1);
                break;
            case Kind::Port:
            case Kind::Number:
                if (spec.decimals > 0 || spec.storedPerShown > 1) {
                    ASSERT_TRUE(control<QDoubleSpinBox>(r));
                    EXPECT_EQ(control<QDoubleSpinBox>(r)->maximum(),
                              spec.maximum / spec.storedPerShown);
                } else {
                    ASSERT_TRUE(control<QSpinBox>(r));
                    EXPECT_EQ(control<QSpinBox>(r)->minimum(), int(spec.minimum));
                    EXPECT_EQ(control<QSpinBox>(r)->maximum(), int(spec.maximum));
                }
                break;
            case Kind::Colour:
                // A swatch of the colour and a chooser; the stored text only as a tooltip.
                ASSERT_TRUE(control<QLabel>(r));
                EXPECT_TRUE(control<QLabel>(r)->text().isEmpty());
                EXPECT_EQ(control<QLabel>(r)->toolTip(), spec.defaultValue);
                EXPECT_TRUE(r.own->chooser());
                break;
            case Kind::File:
            case Kind::Text:
            case Kind::Angle:
                EXPECT_TRUE(control<QLineEdit>(r));
                break;
            }
            EXPECT_EQ(r.own->value(), param_table::defaultOf(spec));
            EXPECT_TRUE(r.own->isDefault());
            EXPECT_FALSE(r.own->reset()->isVisible());
            EXPECT_FALSE(r.own->label()->font().bold());
            EXPECT_NE(r.own->label()->text(), spec.name) << "a readable label";
            EXPECT_FALSE(r.own->note()->text().isEmpty());
        }
        const form_param_t &warn = row("Warn_Time");
        EXPECT_EQ(warn.own->label()->text(), "Warning time");
        EXPECT_EQ(warn.own->label()->toolTip(), "Warn_Time");
        EXPECT_EQ(warn.own->note()->text(), "How long a warning stays on show");
        EXPECT_EQ(warn.own->label()->geometry().topLeft(),
                  QPoint(10, 10 + ParamRow::PITCH * int(window.indexOf("Warn_Time"))));

        selectTab(view, "Site");
        EXPECT_EQ(shownRows(view), (QStringList{"Long", "Lat"}));
        EXPECT_EQ(row("Long").own->label()->y(), 10);
        EXPECT_FALSE(row("Warn_Time").own->label()->isVisible());
        // Typed but cancelled: nothing is committed.
        control<QLineEdit>(row("Lat"))->setText("10d00'00\"");
    });
    language::OBJECT_LIST.clear();
    EXPECT_EQ(result, Tparam_view::MR_CANCEL);
    EXPECT_EQ(GET_PARAM("Lat"), "52d24'54\"");
    EXPECT_FALSE(PARAM_LIST[GET_PARAM_INDEX("Lat")].MODIFIED);
}

TEST_F(ParamEditor, ValuesThatDifferFromTheDefaultAreMarkedAndReset) {
    SET_PARAM("Warn_Time", "7");
    SET_PARAM("Lock_Color", "$00FF0000");
    const int result = openOwn([&] {
        const ParamRow *warn = row("Warn_Time").own;
        EXPECT_TRUE(warn->label()->font().bold());
        EXPECT_TRUE(warn->reset()->isVisible());
        EXPECT_EQ(control<QSpinBox>(row("Warn_Time"))->value(), 7);
        warn->reset()->click();
        EXPECT_EQ(control<QSpinBox>(row("Warn_Time"))->value(), 5);
        EXPECT_FALSE(warn->label()->font().bold());
        EXPECT_FALSE(warn->reset()->isVisible());
        // A changed value marks the row at once.
        control<QDoubleSpinBox>(row("Preselect_Delay"))->setValue(3);
        selectTab(view, "param");
        EXPECT_TRUE(row("Preselect_Delay").own->label()->font().bold());
        EXPECT_TRUE(row("Preselect_Delay").own->reset()->isVisible());
        // $00BBGGRR: blue.
        EXPECT_EQ(control<QLabel>(row("Lock_Color"))->palette().color(QPalette::Window),
                  QColor(0, 0, 255));
        EXPECT_EQ(row("Lock_Color").own->value(), "$00FF0000");
        view.Exit_ButtonClick();
    });
    EXPECT_EQ(result, Tparam_view::MR_CLOSE);
    EXPECT_EQ(GET_PARAM("Warn_Time"), "5");
    EXPECT_EQ(GET_PARAM("Preselect_Delay"), "30");
    EXPECT_EQ(GET_PARAM("Lock_Color"), "$00FF0000");
}

TEST_F(ParamEditor, TheListDelayIsEditedInSecondsAndKeptInTenths) {
    // The file's 25 is two and a half seconds; the operator's 3 s goes back as 30, and a
    // tenth is the finest step.
    language::OBJECT_LIST = language::READ_LANGUAGE(MR_SOURCE_DIR "/data/mountrix_remote.lng");
    SET_PARAM("Preselect_Delay", "25");
    const int result = openOwn([&] {
        selectTab(view, "param");
        QDoubleSpinBox *box = control<QDoubleSpinBox>(row("Preselect_Delay"));
        ASSERT_TRUE(box);
        EXPECT_DOUBLE_EQ(box->value(), 2.5);
        EXPECT_EQ(box->decimals(), 1);
        EXPECT_EQ(box->maximum(), 8640);
        EXPECT_TRUE(row("Preselect_Delay").own->label()->font().bold());
        box->stepDown();
        EXPECT_EQ(row("Preselect_Delay").own->value(), "24");
        box->setValue(3);
        EXPECT_EQ(row("Preselect_Delay").own->value(), "30");
        view.Exit_ButtonClick();
    });
    EXPECT_EQ(result, Tparam_view::MR_CLOSE);
    EXPECT_EQ(GET_PARAM("Preselect_Delay"), "30");
    language::OBJECT_LIST.clear();
}

TEST_F(ParamEditor, ExitCommitsToTheRunningTableAndWritesNothing) {
    // The console reads its own switches in any letter case: "yes" is shown ticked (once an
    // Exit blanked it, and the window scaling was off).
    SET_PARAM("Window_Scale", "yes");
    const QByteArray before = file();
    const int result = openOwn([&] {
        EXPECT_TRUE(control<QCheckBox>(row("Window_Scale"))->isChecked());
        selectTab(view, "connect");
        control<QSpinBox>(row("TCP_Remote_Port"))->setValue(10002);
        control<QCheckBox>(row("TCP_Server"))->setChecked(false);
        view.Exit_ButtonClick();
    });
    EXPECT_EQ(result, Tparam_view::MR_CLOSE);
    EXPECT_EQ(GET_IPARAM("TCP_Remote_Port"), 10002);
    EXPECT_EQ(GET_PARAM("TCP_Server"), "Off");
    EXPECT_EQ(GET_PARAM("Window_Scale"), "Yes");
    for (const char *name : {"TCP_Remote_Port", "TCP_Server"})
        EXPECT_TRUE(PARAM_LIST[GET_PARAM_INDEX(name)].MODIFIED) << name;
    EXPECT_FALSE(PARAM_LIST[GET_PARAM_INDEX("TCP_Server_Port")].MODIFIED);
    EXPECT_EQ(file(), before);
    EXPECT_FALSE(QFile::exists(dir + "mountrix_remote.old"));
}

TEST_F(ParamEditor, SaveRotatesTheBackupsAndRewritesEverySection) {
    // A comment inside a section goes with the rewrite; the running value is what is written.
    QByteArray text = file();
    text.replace("[connect]\r\n", "[connect]\r\n; my controller\r\n");
    ASSERT_TRUE(mrtest::writeFile(dir + "mountrix_remote.ini", text));
    SET_PARAM("Warn_Time", "7");
    for (int save = 1; save <= 3; ++save) {
        const int result = openOwn([&] { view.Save_ButtonClick(); });
        EXPECT_EQ(result, Tparam_view::MR_OK);
    }
    const QByteArray saved = file();
    EXPECT_FALSE(saved.contains("my controller"));
    EXPECT_TRUE(saved.contains("Warn_Time = 7\r\n"));
    EXPECT_TRUE(saved.startsWith("[Window]\r\nWindow_State = Normal\r\n"));
    for (const char *section : {"[Window]", "[connect]", "[param]", "[location]", "[Objects]"})
        EXPECT_EQ(saved.count(section), 1) << section;
    for (const char *backup : {".old", ".old1", ".old2"})
        EXPECT_TRUE(QFile::exists(dir + "mountrix_remote" + backup)) << backup;
    EXPECT_FALSE(QFile::exists(dir + "mountrix_remote.old3"));
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(ParamEditor, TheBackupsHoldTheFilesFromBeforeEachSave) {
    // Each Save writes the file section by section; the backup is the whole file from before
    // it, never one of its own steps.
    const QByteArray original = file();
    SET_PARAM("Warn_Time", "7");
    ASSERT_EQ(openOwn([&] { view.Save_ButtonClick(); }), Tparam_view::MR_OK);
    const QByteArray firstSaved = file();
    ASSERT_NE(firstSaved, original);
    SET_PARAM("Lat", "35d40'48\"");
    ASSERT_EQ(openOwn([&] { view.Save_ButtonClick(); }), Tparam_view::MR_OK);
    EXPECT_TRUE(file().contains("Lat = 35d40'48\"\r\n"));
    EXPECT_EQ(mrtest::readFile(dir + "mountrix_remote.old"), firstSaved);
    EXPECT_EQ(mrtest::readFile(dir + "mountrix_remote.old1"), original);
}

TEST_F(ParamEditor, AFailedSaveKeepsTheWindowTheEditsTheTableAndTheFile) {
    const QByteArray before = file();
    const TFillingDisk fillingDisk(2); // the first section is written, the second fails
    view.writer = &fillingDisk;
    const int result = openOwn([&] {
        control<QSpinBox>(row("Warn_Time"))->setValue(9);
        view.Save_Button()->click();
        EXPECT_TRUE(view.isVisible());
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].contains("No space left on device")) << errors[0].toStdString();
        EXPECT_EQ(control<QSpinBox>(row("Warn_Time"))->value(), 9);
        EXPECT_EQ(GET_PARAM("Warn_Time"), "5");
        EXPECT_FALSE(PARAM_LIST[GET_PARAM_INDEX("Warn_Time")].MODIFIED);
        EXPECT_EQ(file(), before);

        // Once the file can be written, Save goes through with what is typed.
        view.writer = nullptr;
        view.Save_Button()->click();
    });
    EXPECT_EQ(result, Tparam_view::MR_OK);
    EXPECT_EQ(GET_PARAM("Warn_Time"), "9");
    EXPECT_TRUE(file().contains("Warn_Time = 9\r\n"));
}

// A parameter file that was replaced, while the console ran, by one that cannot be read whole
// (over the size limit, a FIFO) is neither replaced by one section nor waited on: Save says why,
// naming the file, and leaves it as it is.
TEST_F(ParamEditor, SaveRefusesAFileItCannotReadWhole) {
    const QString path = dir + "mountrix_remote.ini";
    const struct {
        const char *what;
        std::function<bool()> make;
        QString why;
    } cases[] = {
        {"one byte over the limit",
         [&] { return mrtest::makeSparseFile(path, MAX_FILE_BYTES + 1); }, "is larger than 1 MB"},
        {"FIFO", [&] { return mrtest::makeFifo(path); }, "is not a regular file"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        errors.clear();
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_TRUE(c.make());
        const QString before = mrtest::fileStamp(path);
        const int result = openOwn([&] {
            control<QSpinBox>(row("Warn_Time"))->setValue(9);
            view.Save_Button()->click();
            EXPECT_TRUE(view.isVisible());
        });
        EXPECT_EQ(result, Tparam_view::MR_CANCEL);
        ASSERT_EQ(errors.size(), 1);
        EXPECT_EQ(errors[0], "Unable to write the parameter file " + path + ": the file " + c.why +
                                 ", and its other sections would be lost");
        EXPECT_EQ(GET_PARAM("Warn_Time"), "5");
        EXPECT_EQ(mrtest::fileStamp(path), before);
    }
}

TEST_F(ParamEditor, ControllerTableSavesToTheSendFlagThenTheOwnTableIsShownAlone) {
    PARAM_LIST_T remote = controllerTable(60);
    const QByteArray before = file();
    int result = openRemote(remote, [&] {
        EXPECT_TRUE(view.REMOTE_EDIT);
        EXPECT_EQ(tabs(view), (QStringList{"Part0", "Part1", "Part2", "Part3"}));
        EXPECT_EQ(shownRows(view).size(), 15);
        selectTab(view, "Part3");
        EXPECT_EQ(shownRows(view).first(), "Setting_45");
        const form_param_t &sw = view.FORM_LIST()[48];
        ASSERT_TRUE(sw.CBOX);
        EXPECT_EQ(sw.CMB->currentText(), "Yes");
        // The controller's words are its own, letter case included: others are marked red.
        sw.CMB->setEditText("yes");
        EXPECT_EQ(base(sw), RED);
        sw.CMB->setCurrentIndex(0); // No
        EXPECT_NE(base(sw), RED);
        view.FORM_LIST()[50].EDT->setText("5.5");
        view.Save_ButtonClick();
    });
    EXPECT_EQ(result, Tparam_view::MR_OK);
    EXPECT_TRUE(view.REM_PARAM_SEND);
    EXPECT_FALSE(view.REMOTE_EDIT);
    EXPECT_EQ(remote[48].VALUE, "No");
    EXPECT_EQ(remote[50].VALUE, "5.5");
    int modified = 0;
    for (const param_t &p : remote)
        modified += p.MODIFIED ? 1 : 0;
    EXPECT_EQ(modified, 2);
    EXPECT_EQ(file(), before);
    EXPECT_FALSE(QFile::exists(dir + "mountrix_remote.old1"));

    // The own table next: its own tabs from the first, none of the controller's rows, and the
    // send flag cleared by the opening.
    result = openOwn([&] {
        EXPECT_FALSE(view.REM_PARAM_SEND);
        EXPECT_EQ(tabs(view),
                  (QStringList{"Window", "connect", "param", "location", "Objects", "Remote"}));
        EXPECT_EQ(view.TabControl1()->currentIndex(), 0);
        const qsizetype own = qsizetype(param_table::specs().size());
        EXPECT_EQ(qsizetype(view.FORM_LIST().size()), own);
        EXPECT_EQ(
            view.ScrollBox1()->widget()->findChildren<QLabel *>(Qt::FindDirectChildrenOnly).size(),
            3 * own + 3); // label, explanation and unit of each own row, three colour swatches
        for (int i = 0; i < view.TabControl1()->count(); ++i) {
            view.TabControl1()->setCurrentIndex(i);
            for (const QString &name : shownRows(view))
                EXPECT_FALSE(name.startsWith("Setting_"));
        }
        view.Exit_ButtonClick();
    });
    EXPECT_EQ(result, Tparam_view::MR_CLOSE);
    EXPECT_FALSE(view.REM_PARAM_SEND);
}

TEST_F(ParamEditor, HiddenSectionsAreNotShownNotChangedAndStillSaved) {
    PARAM_ADD("Secret", "42", "-Service", "", "");
    openOwn([&] {
        EXPECT_EQ(tabs(view).size(), 6);
        for (int i = 0; i < view.TabControl1()->count(); ++i) {
            view.TabControl1()->setCurrentIndex(i);
            EXPECT_FALSE(shownRows(view).contains("Secret"));
        }
        EXPECT_FALSE(field(row("Secret"))->isVisible());
        view.Save_ButtonClick();
    });
    EXPECT_EQ(GET_PARAM("Secret"), "42");
    EXPECT_FALSE(PARAM_LIST[GET_PARAM_INDEX("Secret")].MODIFIED);
    EXPECT_TRUE(file().endsWith("[-Service]\r\nSecret = 42\r\n"));

    // A table whose sections are all hidden: no tab, an empty page and the three buttons.
    PARAM_LIST_T remote;
    int len = 0;
    PARAM_REMOTE_ADD(remote, len, "Hidden", "1", "-Inner", "", "", "");
    PARAM_REMOTE_ADD(remote, len, "Unsorted", "2", "", "", "", "");
    const int result = openRemote(remote, [&] {
        EXPECT_EQ(view.TabControl1()->count(), 0);
        EXPECT_TRUE(shownRows(view).isEmpty());
        for (QPushButton *button : {view.Exit_Button(), view.Save_Button(), view.Cancel_Button()})
            EXPECT_TRUE(button->isVisible());
        view.Exit_ButtonClick();
    });
    EXPECT_EQ(result, Tparam_view::MR_CLOSE);
    EXPECT_FALSE(remote[0].MODIFIED);
    EXPECT_FALSE(remote[1].MODIFIED);
}
