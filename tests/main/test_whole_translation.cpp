// Every text a window shows is translated from the moment it is shown: each window and dialog
// is opened once with the English file and once with the German file, and every visible text
// (titles, menus, buttons, labels, tabs, list items, table headers, hints) must differ between
// the two, unless it is a name, a number or a unit both languages share. So must every message
// of the main window (its hints and refusals, the search's texts, the failed-save dialog, the
// report of a missing language file), the catalogue's complaint about its file and the file
// kinds of the catalogue and list dialogs.
#include "frame/language.h"
#include "main/close_save.h"
#include "main_view_fixture.h"
#include "windows/emergency.h"
#include "windows/iocontrol.h"
#include "windows/list.h"
#include "windows/manual.h"
#include "windows/params_edit.h"
#include "windows/presel_add.h"
#include "windows/preselect.h"
#include "windows/scope_view.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTableView>
#include <QTimer>

#include <functional>
#include <map>

namespace {

// Texts both languages write alike: names (of the program, of catalogues, of the equinoxes),
// jargon both use, numbers, colour numbers, symbols and units.
const QStringList SHARED = {"J2000", "JNow", "Messier", "NGC", "IC", "Flip", "Normal", "Name", "OK",
                            "IO",    "RA",   "Dec",     "Alt", "Az", "#",    "s",      "ms",   "°"};

bool sharedOrNumber(const QString &text) {
    static const QRegularExpression number(R"(^[\s\d.,:;+\-hmsd'"°/%()$A-F…\x{21BA}]*$)");
    return text.trimmed().isEmpty() || SHARED.contains(text.trimmed()) ||
           text.startsWith("Mountrix Remote") || number.match(text).hasMatch();
}

// Texts that are the operator's own data or stored names, not the program's words: the IO
// panel's groups and signals come from its configuration file, and the parameter editor shows
// each parameter's stored name as its label's tooltip.
bool ownData(const QString &where) {
    return where.startsWith("IO_Control//") ||
           (where.startsWith("param_view//QLabel") && where.endsWith("/tip"));
}

using Texts = std::map<QString, QString>; // where -> text

void addMenu(Texts &out, const QString &where, const QList<QAction *> &items) {
    for (QAction *item : items) {
        if (!item->isVisible() || item->isSeparator())
            continue;
        // Keyed by names, never by captions: a menu's entries are compared with the same
        // menu's entries in the other language.
        QMenu *menu = item->menu();
        const QString here = where + "/" + (menu ? menu->objectName() : item->objectName());
        out[here] = QString(item->text()).remove('&');
        if (menu)
            addMenu(out, here, menu->actions());
    }
}

void addModel(Texts &out, const QString &where, const QAbstractItemModel *model) {
    if (!model)
        return;
    for (int c = 0; c < model->columnCount(); ++c)
        out[where + QString("/header%1").arg(c)] =
            model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
}

// The texts a person reads in a shown window.
Texts visibleTexts(QWidget *form) {
    Texts out;
    const QString name = form->objectName();
    out[name + "/title"] = form->windowTitle();
    int n = 0;
    for (QWidget *w : form->findChildren<QWidget *>()) {
        ++n; // the same window is built alike in both languages: its n-th widget is the same
        if (!w->isVisibleTo(form))
            continue;
        const QString where =
            QString("%1/%2/%3#%4").arg(name, w->objectName(), w->metaObject()->className()).arg(n);
        if (auto *label = qobject_cast<QLabel *>(w); label && label->pixmap().isNull())
            out[where] = label->text();
        else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
            out[where] = QString(button->text()).remove('&');
            // A caption wider than its button is cut on both sides.
            const int needed = button->fontMetrics().horizontalAdvance(out[where]) + 8;
            if (qobject_cast<QPushButton *>(w) && !out[where].isEmpty() && needed > w->width())
                out[where + "/clipped"] = QString("%1 px for %2 px").arg(w->width()).arg(needed);
        } else if (auto *box = qobject_cast<QGroupBox *>(w))
            out[where] = box->title();
        else if (auto *tabs = qobject_cast<QTabBar *>(w))
            for (int i = 0; i < tabs->count(); ++i)
                out[where + QString::number(i)] = tabs->tabText(i);
        else if (auto *combo = qobject_cast<QComboBox *>(w))
            for (int i = 0; i < combo->count(); ++i)
                out[where + QString::number(i)] = combo->itemText(i);
        else if (auto *edit = qobject_cast<QLineEdit *>(w))
            out[where + "/hint"] = edit->placeholderText();
        else if (auto *table = qobject_cast<QTableView *>(w))
            addModel(out, where, table->model());
        if (!w->toolTip().isEmpty())
            out[where + "/tip"] = w->toolTip();
    }
    for (QMenuBar *bar : form->findChildren<QMenuBar *>())
        addMenu(out, name, bar->actions());
    for (QAction *action : form->actions())
        out[name + "/action/" + action->objectName()] = QString(action->text()).remove('&');
    return out;
}

// What the dialog that OPEN shows says, read while it waits for an answer and then cancelled
// (a message box, or the file kinds a file dialog offers).
Texts dialogTexts(const QString &where, const std::function<void()> &open) {
    Texts out;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *files = qobject_cast<QFileDialog *>(modal)) {
            out[where + "/kinds"] = files->nameFilters().join(";;");
            files->reject();
        } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            if (box->windowTitle() != QApplication::applicationName()) // a name
                out[where + "/title"] = box->windowTitle();
            out[where + "/text"] = box->text();
            if (!box->informativeText().isEmpty())
                out[where + "/detail"] = box->informativeText();
            // Retry and Cancel are Qt's own words; a destructive button is the console's.
            for (QAbstractButton *button : box->buttons())
                if (box->buttonRole(button) == QMessageBox::DestructiveRole)
                    out[where + "/discard"] = button->text();
            // Cancel where there is one, else the only answer (OK).
            (box->escapeButton() ? box->escapeButton() : box->buttons().constFirst())->click();
        }
    });
    poll.start(10);
    open();
    return out;
}

class WholeTranslation : public MainViewTest {
protected:
    void TearDown() override {
        language::OBJECT_LIST.clear();
        language::useQtTranslation(QString());
    }

    // Every window and dialog shown (never activated by a click) with the language file.
    // The desktop's language picks the file, as on a user's desktop.
    std::map<QString, Texts> showAll(const char *desktopLanguage) {
        mrtest::ScopedEnv lang("LANG", QByteArray(desktopLanguage));
        windows.reset();
        windows = createWindows();
        params::SET_PARAM("LX200_Server", "Off"); // no server on the shipped port
        view = windows->Main_View.get();
        windows->session->scanPlan = nullptr;
        Tparam_view *editor = windows->paramEditor();
        editor->LOC_PARAM_LIST = &params::PARAM_LIST;
        editor->REMOTE_EDIT = false;
        const QList<QWidget *> all = {view,
                                      editor,
                                      windows->catalogue(),
                                      windows->addDialog(),
                                      windows->preselect(),
                                      windows->manual(),
                                      windows->scope(),
                                      windows->ioPanel(),
                                      windows->emergency()};
        std::map<QString, Texts> texts;
        for (QWidget *w : all) {
            w->show();
            QCoreApplication::processEvents();
            texts[w->objectName()] = visibleTexts(w);
            w->hide();
        }
        texts["messages"] = messages();
        return texts;
    }

    // The main window's messages: the object line's and the state field's hints as the model
    // shows them, the search's texts, the target refusals as its reporter gets them, the
    // failed-save dialog, and the report of a chosen language file that is missing.
    Texts messages() {
        Texts out;
        const console::Texts &model = view->model()->texts();
        const std::pair<const char *, QString> hints[] = {
            {"refused", model.refused},
            {"parked", model.parkedHint},
            {"emergency", model.emergencyHint},
            {"uncertain", model.uncertain},
            {"horizon", model.horizon},
            {"sun", model.sun},
            {"flip", model.flipPassed},
            {"range", model.range},
            {"silent", model.notResponding},
            {"none", model.noControllerFound},
            {"offline", view->texts().notConnectedMsg},
            {"cancelScan", view->texts().cancelScanMsg}};
        for (const auto &[name, text] : hints)
            out[QString("hint/") + name] = text;
        for (const auto &key : controller_finder::TEXT_KEYS)
            out[QString("scan/") + key.name] = windows->session->scanTexts.*key.text;
        QString reported;
        TMain_View::Wiring wiring = view->wiring();
        wiring.report = [&](const QString &text) { reported = text; };
        view->wire(wiring);
        const char *targets[][2] = {{"abc", "0"}, {"", "0"}, {"5h", "+95"}, {"5h", "x"}};
        for (const auto &[ra, dec] : targets) {
            view->GoTo_RA()->setText(ra);
            view->GoTo_Dec()->setText(dec);
            view->B_GoToClick();
            out[QString("target/%1/%2").arg(ra, dec)] = reported;
        }
        out.merge(dialogTexts("save", [this] {
            telescope::askSaveFailedBox(view, "/x/mountrix_remote.ini", "Disk full");
        }));
        out.merge(dialogTexts("catalogue", [this] { windows->catalogue()->GET_FILE(); }));
        // The catalogue window without its file: a complaint, then the file dialog.
        params::SET_PARAM("Object_File", "missing.lst");
        out.merge(dialogTexts("noCatalogue", [this] { windows->catalogue()->FormActivate(); }));
        out.merge(dialogTexts("listLoad", [this] { windows->preselect()->Load1Click(); }));
        out.merge(dialogTexts("listSave", [this] { windows->preselect()->Save1Click(); }));
        out["language/missing"] =
            language::initChosen(mrtest::homeDir() + "/none.lng", "mountrix_remote.lng");
        return out;
    }
};

} // namespace

TEST_F(WholeTranslation, EveryVisibleTextOfEveryWindowIsGerman) {
    const std::map<QString, Texts> english = showAll("en_GB.UTF-8");
    EXPECT_TRUE(language::LOADED_FILE.endsWith("/mountrix_remote.lng"));
    const std::map<QString, Texts> german = showAll("de_DE.UTF-8");
    EXPECT_TRUE(language::LOADED_FILE.endsWith("/mountrix_remote.de.lng"));
    ASSERT_EQ(english.size(), 10u); // nine windows and the messages
    // Every message was triggered and every dialog seen.
    for (const auto &[where, text] : english.at("messages"))
        EXPECT_FALSE(text.isEmpty()) << where.toStdString();
    for (const char *where : {"save/text", "save/detail", "save/discard", "catalogue/kinds",
                              "listLoad/kinds", "listSave/kinds", "noCatalogue/text"})
        EXPECT_TRUE(english.at("messages").count(where)) << where;
    QStringList untranslated;
    int compared = 0;
    for (const auto &[window, texts] : english) {
        const Texts &other = german.at(window);
        for (const auto &[where, text] : texts) {
            const auto found = other.find(where);
            if (found == other.end() || sharedOrNumber(text) || ownData(where))
                continue;
            ++compared;
            if (found->second == text)
                untranslated << where + " = " + text;
        }
    }
    EXPECT_GT(compared, 100);
    // Qt's own words in the menus (the names of the keys) follow, where Qt's translations are
    // installed.
    const QAction *emergency = view->findChild<QAction *>("EmergencyStop1");
    ASSERT_TRUE(emergency);
    if (QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_de.qm")) {
        EXPECT_EQ(emergency->shortcut().toString(QKeySequence::NativeText), "Strg+Leertaste");
    }
    QStringList clipped;
    for (const auto &texts : {english, german})
        for (const auto &[window, all] : texts)
            for (const auto &[where, text] : all)
                if (where.endsWith("/clipped"))
                    clipped << where + ": " + text;
    EXPECT_TRUE(clipped.isEmpty()) << clipped.join('\n').toStdString();
    EXPECT_TRUE(untranslated.isEmpty()) << untranslated.join('\n').toStdString();
}
