// Readable windows: the console with the shipped language files (English, and German for a
// German user), its menu entries beyond the commands, the night view and the scaling of the
// main window.
#include "frame/colors.h"
#include "frame/language.h"
#include "frame/size.h"
#include "links/ctrl_protocol.h"
#include "main_view_fixture.h"
#include "qstring_print.h"
#include "sky/planets.h"
#include "windows/control_kinds.h"
#include "windows/emergency.h"
#include "windows/form_language.h"
#include "windows/form_size.h"
#include "windows/iocontrol.h"
#include "windows/list.h"
#include "windows/manual.h"
#include "windows/night_view.h"
#include "windows/param_row.h"
#include "windows/params_edit.h"
#include "windows/presel_add.h"
#include "windows/preselect.h"
#include "windows/scope_view.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

namespace cp = ctrl_protocol;

namespace {

QString plain(QString text) {
    return text.remove('&');
}

// The captions a person reads in a window: its labels and buttons, its menus and entries.
QList<std::pair<QString, QString>> captions(QWidget *form) {
    QList<std::pair<QString, QString>> out;
    for (QWidget *control : control_kinds::controls(form)) {
        if (auto *label = qobject_cast<QLabel *>(control); label && label->pixmap().isNull())
            out.append({control->objectName(), label->text()});
        else if (auto *button = qobject_cast<QAbstractButton *>(control))
            out.append({control->objectName(), button->text()});
    }
    // Hidden entries (those without an action) are left out: nobody reads them.
    std::function<void(const QList<QAction *> &)> walk = [&](const QList<QAction *> &items) {
        for (QAction *item : items) {
            if (!item->isVisible())
                continue;
            if (QMenu *menu = item->menu()) {
                out.append({menu->objectName(), menu->title()});
                walk(menu->actions());
            } else if (!item->isSeparator()) {
                out.append({item->objectName(), item->text()});
            }
        }
    };
    if (QMenuBar *bar = control_kinds::menuBar(form))
        walk(bar->actions());
    return out;
}

class ReadableWindows : public MainViewTest {
protected:
    void TearDown() override {
        night_view::setNightView(false);
        language::OBJECT_LIST.clear();
    }
    // Every window's activation, as the operator opens them.
    void activateAll() {
        view->FormActivate();
        windows->manual()->FormActivate();
        windows->emergency()->FormActivate();
        windows->preselect()->FormActivate();
        windows->addDialog()->FormActivate();
        windows->paramEditor()->FormActivate();
        windows->catalogue()->translateCaptions(); // what its activation does first
    }
    QList<QWidget *> allWindows() const {
        return {windows->Main_View.get(), windows->paramEditor(), windows->catalogue(),
                windows->addDialog(),     windows->preselect(),   windows->manual(),
                windows->scope(),         windows->ioPanel(),     windows->emergency()};
    }
};

TEST_F(ReadableWindows, EnglishFileLeavesNoPlaceholder) {
    activateAll();
    EXPECT_TRUE(language::LOADED_FILE.endsWith("/mountrix_remote.lng"));
    int checked = 0;
    for (QWidget *form : allWindows()) {
        EXPECT_NE(form->windowTitle(), form->objectName());
        for (const auto &[name, text] : captions(form)) {
            EXPECT_NE(plain(text), name) << form->objectName().toStdString();
            ++checked;
        }
    }
    EXPECT_GT(checked, 40);
    EXPECT_EQ(view->windowTitle(), "Mountrix Remote");
    EXPECT_EQ(windows->emergency()->UnlockEnable1()->text(), "&Emergency stop");
    EXPECT_EQ(windows->manual()->Button3()->text(), "Slow");
    EXPECT_EQ(view->texts().VIEW_STATUS[cp::CTRL_EMERGENCY], "EMERGENCY STOP");
    EXPECT_EQ(view->texts().RANGE_MSG, "Stopped at the range limit");
}

TEST_F(ReadableWindows, GermanUserGetsTheGermanFile) {
    mrtest::ScopedEnv lang("LANG", QByteArray("de_DE.UTF-8"));
    activateAll();
    EXPECT_TRUE(language::LOADED_FILE.endsWith("/mountrix_remote.de.lng"));
    std::map<QString, QString> main;
    for (const auto &[name, text] : captions(view))
        main[name] = text;
    EXPECT_EQ(main["B_GoTo"], "Anfahren");
    EXPECT_EQ(main["B_Track"], "Nachführen");
    EXPECT_EQ(main["L_loc_sider"], "Sternzeit");
    EXPECT_EQ(main["File2"], "&Datei");
    EXPECT_EQ(main["Calibrate1"], "Montierung auf Ziel s&ynchronisieren");
    EXPECT_EQ(main["NightView1"], "&Nachtansicht");
    // The state field's design text (Stop) is shown translated; the texts held in variables
    // follow.
    view->Control_Status()->setText("Stop");
    view->SETLANGUAGE();
    EXPECT_EQ(view->Control_Status()->text(), "Halt");
    EXPECT_EQ(view->texts().VIEW_STATUS[cp::CTRL_FLIP], "Meridianflip");
    EXPECT_EQ(view->texts().HORIZON_MSG, "Unter dem Horizont");
    EXPECT_EQ(view->texts().notConnectedMsg, "Nicht verbunden");
    EXPECT_EQ(view->session()->transfer->texts.receiving, "Parameter werden empfangen");
    EXPECT_EQ(view->session()->transfer->texts.noAnswer,
              "Parameter: die Steuerung antwortet nicht");
    EXPECT_EQ(windows->manual()->Button3()->text(), "Langsam");
    EXPECT_EQ(windows->manual()->SPEED_STR[2], "Schnell");
    EXPECT_EQ(windows->emergency()->Unlock1()->text(), "Not-Halt &lösen");
    EXPECT_EQ(planets::NAME_REPLACE("Merkur"), "Mercury");
    // Read from the real dialog, not through the walk the translation itself uses.
    TF_list *catalogue = windows->catalogue();
    const auto button = [catalogue](const char *name) {
        return catalogue->findChild<QPushButton *>(name)->text();
    };
    EXPECT_EQ(catalogue->windowTitle(), "Objekte");
    EXPECT_EQ(button("Button1"), "Anfahren");
    EXPECT_EQ(button("Button2"), "Abbrechen");
    EXPECT_EQ(button("Button3"), "Suchen");
    EXPECT_EQ(catalogue->findChild<QCheckBox *>("AboveHorizon")->text(),
              "Nur Objekte über dem Horizont");
    const QAbstractItemModel *table = catalogue->ListBox1()->model();
    EXPECT_EQ(table->headerData(3, Qt::Horizontal).toString(), "Höhe");
    EXPECT_EQ(table->headerData(5, Qt::Horizontal).toString(), "Gebräuchlicher Name");
}

// The parameter Language overrides the desktop's language: a German user who edits the
// English file sees the edit. A file that does not exist is said once, and German follows.
TEST_F(ReadableWindows, LanguageParameterChoosesTheFile) {
    mrtest::ScopedEnv lang("LANG", QByteArray("de_DE.UTF-8"));
    const struct {
        const char *chosen;
        const char *loaded;
        bool told;
    } cases[] = {{"mountrix_remote.lng", "/mountrix_remote.lng", false},
                 {"  ", "/mountrix_remote.de.lng", false},
                 {"klingon.lng", "/mountrix_remote.de.lng", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.chosen);
        const QString problem = language::initChosen(QString::fromUtf8(c.chosen),
                                                     QStringLiteral("mountrix_remote.lng"));
        EXPECT_TRUE(language::LOADED_FILE.endsWith(QString::fromUtf8(c.loaded)))
            << language::LOADED_FILE.toStdString();
        EXPECT_EQ(problem.contains("klingon.lng"), c.told) << problem.toStdString();
    }
    // At the start: the parameter is read when the texts are first loaded.
    params::SET_PARAM("Language", "mountrix_remote.lng");
    activateAll();
    EXPECT_TRUE(language::LOADED_FILE.endsWith("/mountrix_remote.lng"));
    EXPECT_EQ(windows->manual()->Button3()->text(), "Slow");
}

TEST_F(ReadableWindows, MenuEntriesBeyondTheCommands) {
    view->show();
    view->FormActivate();
    const auto action = [this](const char *name) { return view->findChild<QAction *>(name); };
    for (const char *hidden : {"Calibrate2", "Park2"})
        EXPECT_FALSE(action(hidden)->isVisible()) << hidden;
    EXPECT_FALSE(view->findChild<QMenu *>("Allign1")->menuAction()->isVisible());

    action("Preselect1")->trigger();
    EXPECT_TRUE(windows->preselect()->isVisible());
    bool opened = false;
    QTimer::singleShot(0, windows->catalogue(), [&] {
        opened = windows->catalogue()->isVisible();
        windows->catalogue()->reject();
    });
    action("Objects1")->trigger();
    EXPECT_TRUE(opened);

    action("Exit1")->trigger();
    EXPECT_FALSE(view->isVisible());
}

TEST_F(ReadableWindows, NightViewFromTheMenuAndTheParameter) {
    view->FormActivate();
    QAction *entry = view->findChild<QAction *>("NightView1");
    cp::TAlert locked;
    locked.flags = cp::MSG_LOCK;
    locked.VALUE = cp::MSG_LOCK;
    view->model()->onAlert(locked);
    const QColor lock = colors::color(quint32(params::GET_IPARAM("Lock_Color")));
    const auto base = [this] { return view->tele_RA()->palette().color(QPalette::Base); };
    ASSERT_EQ(base(), lock);

    entry->trigger();
    EXPECT_TRUE(colors::NIGHT_VIEW);
    EXPECT_EQ(params::GET_PARAM("Night_View"), "Yes");
    EXPECT_EQ(base(), colors::nightFill(lock));
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(0, 0, 0));

    entry->trigger();
    EXPECT_FALSE(colors::NIGHT_VIEW);
    EXPECT_EQ(params::GET_PARAM("Night_View"), "No");
    EXPECT_EQ(base(), lock);

    // The parameter, changed elsewhere (the editor), is taken at the next activation.
    params::SET_PARAM("Night_View", "Yes");
    view->FormActivate();
    EXPECT_TRUE(colors::NIGHT_VIEW);
    EXPECT_TRUE(entry->isChecked());
}

TEST_F(ReadableWindows, MainWindowScalesWithWindowScale) {
    params::SET_PARAM("Window_Scale", "Yes");
    // The IO panel as built at the design size, for the comparison below.
    TIO_Control *io = windows->ioPanel();
    io->reload();
    ASSERT_FALSE(io->findChildren<QGroupBox *>().isEmpty());
    const QRect ioGroup = io->findChildren<QGroupBox *>().constFirst()->geometry();
    const QSize ioReload = io->reloadButton()->size();
    const size::win_obj design = size::GET_CTRL("Main_view", "Main_view");
    const size::win_obj field = size::GET_CTRL("Main_view", "GoTo_RA");
    const size::win_obj version = size::GET_CTRL("Main_view", "Version");
    ASSERT_EQ(design.WIDTH, 495);
    ASSERT_GT(design.HEIGHT, 380);
    view->show();
    const QFont menuFont = view->menuBar()->font();
    const int menu = view->height() - view->centralWidget()->height();
    view->resize(2 * design.WIDTH, 2 * design.HEIGHT + menu);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->centralWidget()->width() == 990; }));
    // The menu bar's font doubles with the controls', and the bar grows with it: the operator
    // gives the window the height it lacks.
    EXPECT_EQ(view->menuBar()->font(), size::scaledFont(menuFont, 2.0));
    const auto *file = view->menuBar()->findChild<QMenu *>();
    ASSERT_TRUE(file);
    EXPECT_EQ(file->font(), view->menuBar()->font());
    const int grownMenu = view->menuBar()->sizeHint().height();
    EXPECT_GT(grownMenu, menu);
    view->resize(2 * design.WIDTH, 2 * design.HEIGHT + grownMenu);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return view->centralWidget()->height() == 2 * design.HEIGHT; }));
    EXPECT_EQ(view->menuBar()->font(), size::scaledFont(menuFont, 2.0)); // steady

    EXPECT_EQ(view->GoTo_RA()->geometry(),
              QRect(2 * field.LEFT, 2 * field.TOP, 2 * field.WIDTH, 2 * field.HEIGHT));
    EXPECT_EQ(view->GoTo_RA()->font().pixelSize(), 2 * field.FONTSIZE);
    EXPECT_TRUE(size::WIN_SCALE);
    EXPECT_DOUBLE_EQ(size::WIN_RESIZE, 2.0);
    // The version label grows as the controls do and stays at the bottom edge.
    EXPECT_EQ(view->Version()->size(), QSize(2 * version.WIDTH, 2 * version.HEIGHT));
    EXPECT_EQ(view->Version()->font().pixelSize(), 2 * version.FONTSIZE);
    EXPECT_EQ(view->Version()->y() + 2 * version.HEIGHT + 2, view->centralWidget()->height());

    // The catalogue takes the scale too: its controls, read from the real dialog, double their
    // design geometry and stay inside its window.
    TF_list *catalogue = windows->catalogue();
    auto *go = catalogue->findChild<QPushButton *>("Button1");
    const QRect designed = go->geometry();
    const QSize before = catalogue->size();
    catalogue->RESIZE_WIN();
    EXPECT_EQ(go->geometry(), QRect(2 * designed.topLeft(), 2 * designed.size()));
    EXPECT_GT(catalogue->width(), before.width());
    EXPECT_TRUE(QRect(QPoint(), catalogue->size())
                    .contains(QRect(go->mapTo(catalogue, QPoint()), go->size())));

    // The observing list opens at the scale, whether or not it is activated; where the scale
    // makes it larger than the screen, it opens as large as the screen, its controls inside.
    const QSize screen = view->screen()->availableGeometry().size();
    TF_preselect *list = windows->preselect();
    const size::win_obj listDesign = size::GET_CTRL("F_preselect", "F_preselect");
    auto *next = list->findChild<QPushButton *>("B_Right");
    const QRect nextDesign = next->geometry();
    list->show();
    if (2 * listDesign.WIDTH <= screen.width() && 2 * listDesign.HEIGHT < screen.height())
        EXPECT_EQ(next->geometry(), QRect(2 * nextDesign.topLeft(), 2 * nextDesign.size()));
    else
        EXPECT_GT(next->width(), nextDesign.width());
    EXPECT_TRUE(QRect(QPoint(), list->centralWidget()->size()).contains(next->geometry()));
    list->hide();

    // So do the other windows: a control of each, and the sketch's drawing area.
    const struct {
        QWidget *window;
        const char *control;
    } others[] = {{windows->manual(), "Button1"},
                  {windows->addDialog(), "Object_RA"},
                  {windows->emergency(), "Image1"},
                  {windows->scope(), "PaintBox1"}};
    for (const auto &other : others) {
        SCOPED_TRACE(other.window->objectName().toStdString());
        const size::win_obj designed = size::GET_CTRL(other.window->objectName(), other.control);
        ASSERT_GT(designed.WIDTH, 0);
        const size::win_obj window =
            size::GET_CTRL(other.window->objectName(), other.window->objectName());
        other.window->show();
        const QWidget *control = other.window->findChild<QWidget *>(other.control);
        if (2 * window.WIDTH <= screen.width() && 2 * window.HEIGHT < screen.height())
            EXPECT_EQ(control->size(), QSize(2 * designed.WIDTH, 2 * designed.HEIGHT));
        else
            EXPECT_GT(control->width(), designed.WIDTH);
        EXPECT_TRUE(other.window->rect().contains(
            QRect(control->mapTo(other.window, QPoint()), control->size())));
        other.window->hide();
    }
    // The IO panel builds its groups from its file: they and the Reload button grow, and the
    // window holds them.
    io->reload();
    const QGroupBox *group = io->findChildren<QGroupBox *>().constFirst();
    EXPECT_EQ(group->geometry(), QRect(2 * ioGroup.topLeft(), 2 * ioGroup.size()));
    EXPECT_EQ(io->reloadButton()->size(), 2 * ioReload);
    EXPECT_TRUE(io->rect().contains(io->reloadButton()->geometry()));

    // The parameter editor: its buttons, its rows and the window that holds them.
    Tparam_view *editor = windows->paramEditor();
    const QSize saveDesign = editor->Save_Button()->size();
    editor->LOC_PARAM_LIST = &params::PARAM_LIST;
    editor->REMOTE_EDIT = false;
    editor->show();
    EXPECT_EQ(editor->Save_Button()->size(), 2 * saveDesign);
    const ParamRow *first = editor->FORM_LIST().front().own;
    ASSERT_TRUE(first);
    EXPECT_EQ(first->label()->geometry(),
              QRect(2 * Tparam_view::LEFT_MARGIN, 2 * Tparam_view::FIRST_TOP,
                    2 * ParamRow::LABEL_WIDTH, 2 * ParamRow::LINE_HEIGHT));
    EXPECT_TRUE(editor->rect().contains(editor->Cancel_Button()->geometry()));
    // A label marked bold (a value off its default) is as large as the others.
    const ParamRow *marked = nullptr;
    for (const form_param_t &row : editor->FORM_LIST())
        if (row.own && !row.own->isDefault())
            marked = row.own;
    ASSERT_TRUE(marked);
    EXPECT_EQ(marked->label()->font().pointSizeF(), first->label()->font().pointSizeF());
    EXPECT_GE(editor->ScrollBox1()->widget()->width(), first->reset()->geometry().right());
    editor->hide();
}

} // namespace
