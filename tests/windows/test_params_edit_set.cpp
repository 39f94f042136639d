// The parameter editor's set-file buttons without a controller: shown only on the
// controller's set and wide enough for their captions in the language in use, and a file that
// cannot be used, which is named and changes nothing.
#include "frame/language.h"
#include "frame/params.h"
#include "modal.h"
#include "param_entry.h"
#include "test_env.h"
#include "windows/params_edit.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

using mrtest::paramEntry;

namespace {

// A controller's set of two sections.
params::PARAM_LIST_T smallSet() {
    return {paramEntry("Slew_Rate", "4", "Mount"), paramEntry("Horizon", "0", "Limits")};
}

QList<QPushButton *> setButtons(const Tparam_view &view) {
    return {view.saveSetButton(), view.compareSetButton(), view.loadSetButton()};
}

// Opens the editor on the controller's set, runs STEPS inside it and closes it.
void whileOpen(Tparam_view &view, params::PARAM_LIST_T &set, const std::function<void()> &steps) {
    QTimer::singleShot(0, &view, [&] {
        steps();
        view.reject();
    });
    view.editRemote(set);
}

} // namespace

TEST(ParamSetButtons, OnlyOnTheControllersSetAndAsWideAsTheirGermanCaptions) {
    language::OBJECT_LIST =
        language::READ_LANGUAGE(QCoreApplication::applicationDirPath() + "/mountrix_remote.de.lng");
    params::PARAM_LIST_T set = smallSet();
    Tparam_view view;
    const QSize design = view.size();
    whileOpen(view, set, [&] {
        EXPECT_EQ(view.compareSetButton()->text(), "Mit Datei vergleichen…");
        // The form's design height and the row of set-file buttons.
        EXPECT_EQ(view.height(), 301 + Tparam_view::SET_ROW_HEIGHT);
        int left = 0;
        for (QPushButton *button : setButtons(view)) {
            EXPECT_TRUE(button->isVisible());
            EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
            EXPECT_GE(button->x(), left);
            EXPECT_LE(button->geometry().right(), view.width() - 8);
            EXPECT_GE(button->y(), view.Save_Button()->geometry().bottom());
            left = button->geometry().right();
        }
    });
    language::OBJECT_LIST.clear();
    // The console's own table: the size it opened with (room for its rows), no set-file
    // buttons.
    QTimer::singleShot(0, &view, [&] {
        for (QPushButton *button : setButtons(view))
            EXPECT_FALSE(button->isVisible());
        EXPECT_EQ(view.size(), design);
        view.reject();
    });
    view.editOwn();
}

TEST(ParamSetButtons, AFileThatCannotBeUsedIsNamedAndChangesNothing) {
    const QString folder = mrtest::freshDir("set-buttons");
    const QString damaged = folder + "/damaged.txt";
    ASSERT_TRUE(mrtest::writeFile(damaged, "[Mount]\nSlew_Rate = 6\nHorizon 5\n"));
    const struct {
        void (Tparam_view::*click)();
        QString file;
        QString told;
    } cases[] = {
        {&Tparam_view::compareSetClicked, damaged,
         damaged + " is no parameter set:\nline 3: neither a [section]"},
        {&Tparam_view::loadSetClicked, damaged, damaged + " is no parameter set:"},
        {&Tparam_view::saveSetClicked, folder + "/gone/set.txt",
         "could not be saved in " + folder + "/gone/set.txt"},
    };
    for (const auto &c : cases) {
        params::PARAM_LIST_T set = smallSet();
        Tparam_view view;
        QStringList told;
        whileOpen(view, set, [&] {
            mrtest::answerFileDialog(c.file);
            mrtest::answerMessageBox(&told);
            (view.*c.click)();
            EXPECT_EQ(view.FORM_LIST().at(0).EDT->text(), "4");
            EXPECT_EQ(view.setFileMark(0), "");
        });
        ASSERT_EQ(told.size(), 1) << c.told.toStdString();
        EXPECT_TRUE(told[0].contains(c.told)) << told[0].toStdString();
    }
}

// A device node chosen as the set's file is neither read nor replaced, and the reason is in
// the operator's language like the rest of the message. (A device, not a FIFO: the file
// dialog itself would open a FIFO to learn its type, and wait.)
TEST(ParamSetButtons, ADeviceIsRefusedInTheOperatorsWords) {
    const QString device = mrtest::freshDir("set-device") + "/set.txt";
    if (::mknod(device.toLocal8Bit().constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "making a device node needs root";
    language::OBJECT_LIST =
        language::READ_LANGUAGE(QCoreApplication::applicationDirPath() + "/mountrix_remote.de.lng");
    const struct {
        void (Tparam_view::*click)();
        QString told;
    } cases[] = {
        {&Tparam_view::compareSetClicked, device + " ist nicht verwendbar: ist keine gewöhnliche "
                                                   "Datei"},
        {&Tparam_view::saveSetClicked, "Der Parametersatz konnte nicht in " + device +
                                           " gespeichert werden: es ist ein Gerät, keine "
                                           "gewöhnliche Datei"},
    };
    for (const auto &c : cases) {
        params::PARAM_LIST_T set = smallSet();
        Tparam_view view;
        QStringList told;
        whileOpen(view, set, [&] {
            mrtest::answerFileDialog(device);
            // The save dialog first asks whether to replace what is there: yes.
            mrtest::onModal<QMessageBox>([&told](QMessageBox *box) {
                if (QAbstractButton *yes = box->button(QMessageBox::Yes)) {
                    mrtest::answerMessageBox(&told);
                    return yes->click();
                }
                told << box->windowTitle() + ": " + box->text();
                box->accept();
            });
            (view.*c.click)();
        });
        ASSERT_EQ(told.size(), 1) << c.told.toStdString();
        EXPECT_TRUE(told[0].endsWith(": " + c.told)) << told[0].toStdString();
        struct stat st {};
        ASSERT_EQ(::stat(device.toLocal8Bit().constData(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode)) << "still the device";
    }
    language::OBJECT_LIST.clear();
}
