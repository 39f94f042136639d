#pragma once
// The observing list's window as the tests build it: the real list window with the real
// catalogue and add dialog, the main window's side as a probe of what the list sends, a fresh
// documents folder for each test, and the add dialog answered from inside its own loop.
#include "frame/colors.h"
#include "frame/language.h"
#include "frame/params.h"
#include "frame/signals.h"
#include "frame/system_init.h"
#include "main/application.h"
#include "modal.h"
#include "qstring_print.h"
#include "sky/catalogue.h"
#include "sky/convert.h"
#include "sky/night_plan.h"
#include "sky/planets.h"
#include "sky/visibility.h"
#include "test_env.h"
#include "windows/list.h"
#include "windows/presel_add.h"
#include "windows/preselect.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <cmath>

using preselect_list::TEntries;
using preselect_list::TEntry;

namespace preselect_list {
inline void PrintTo(const TEntry &e, std::ostream *os) {
    *os << "{" << e.NAME.toStdString() << "|" << e.RA.toStdString() << "|" << e.DEC.toStdString()
        << "}";
}
} // namespace preselect_list

namespace preselect_test {

// Stands in for the main window: keeps the positions the list sends it.
struct MainProbe {
    explicit MainProbe(TF_preselect &window) {
        QObject::connect(&window, &TF_preselect::pointChosen,
                         [this](const signals_::Tpoint_data &point) { points.append(point); });
    }
    QList<signals_::Tpoint_data> points;
};

inline const TEntries kABC = {{"A", "1h00m00.0s", "1d00'00.0\""},
                              {"B", "2h00m00.0s", "2d00'00.0\""},
                              {"C", "3h00m00.0s", "3d00'00.0\""}};

class PreselectWindow : public ::testing::Test {
protected:
    void SetUp() override {
        params::clearParams();
        params::INIT_PARAM();
        system_init::DOCPATH = mrtest::freshDir("docs") + "/";
        window.report = [this](const QString &text) { errors << text; };
        addDialog.report = [this](const QString &text) { errors << text; };
    }

    void fill(const TEntries &entries) {
        for (const TEntry &e : entries)
            window.append(e);
    }
    int selected() const { return list::selectedRow(window.ListBox1()); }
    void select(int row) {
        if (row < 0)
            window.ListBox1()->clearSelection();
        else
            window.ListBox1()->setCurrentRow(row);
    }
    QStringList names() const {
        QStringList out;
        for (const TEntry &e : window.entries())
            out << e.NAME;
        return out;
    }
    // The names posted to the main window since the last call (a message to this window
    // posts the answer while it is handled).
    QStringList sent() {
        for (int round = 0; round < 3; ++round)
            QCoreApplication::sendPostedEvents();
        QStringList out;
        for (const signals_::Tpoint_data &p : std::as_const(main.points))
            out << p.NAME;
        main.points.clear();
        return out;
    }

    TF_list catalogueWindow;
    TF_presel_add addDialog;
    TF_preselect window{&catalogueWindow, &addDialog};
    MainProbe main{window};
    QStringList errors;
};

// Fills the next add dialog with the three texts and confirms it (or cancels it when NAME is
// null); SHOWN receives the texts it was opened with.
inline void answerAddDialog(const char *NAME, const char *RA, const char *DEC, QStringList *SHOWN) {
    mrtest::onModal<TF_presel_add>([=](TF_presel_add *dialog) {
        if (SHOWN)
            *SHOWN = {dialog->Object_Name()->text(), dialog->Object_RA()->text(),
                      dialog->Object_Decl()->text()};
        if (!NAME) {
            dialog->Button2()->click();
            return;
        }
        dialog->Object_Name()->setText(QString::fromUtf8(NAME));
        dialog->Object_RA()->setText(QString::fromUtf8(RA));
        dialog->Object_Decl()->setText(QString::fromUtf8(DEC));
        dialog->Button1()->click();
    });
}

} // namespace preselect_test
