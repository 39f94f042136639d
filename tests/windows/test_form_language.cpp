// The language file applied to a window: which controls and menu entries take their captions,
// the window title, and list entries for texts held in variables.
#include "qstring_print.h"
#include "windows/control_kinds.h"
#include "windows/form_language.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <gtest/gtest.h>

#include <array>

namespace {

// A label of a class of its own: no caption of the file reaches it.
class TOwnLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
};

// Builds a child control whose object name is the key that the language entries are matched by. A
// class without setText, such as QGroupBox, is left without a text instead of failing to compile.
template <class W> W *named(QWidget *parent, const char *name, const char *text = "") {
    auto *w = new W(parent);
    w->setObjectName(name);
    if constexpr (requires { w->setText(QString()); })
        w->setText(text);
    return w;
}

// The menu owns the new action. Its text starts out equal to its name, so an entry the translation
// passes over is recognised by its unchanged text.
QAction *item(QMenu *menu, const char *name) {
    QAction *a = menu->addAction(QString::fromLatin1(name));
    a->setObjectName(name);
    return a;
}

// A main window like the console's: controls on the central widget, a menu bar with a menu,
// a sub-menu with an entry of its own, and a separator.
class FormLanguage : public ::testing::Test {
protected:
    void SetUp() override {
        form.setObjectName("F_Test");
        form.setWindowTitle("F_Test");
        auto *client = new QWidget(&form);
        form.setCentralWidget(client);
        label = named<QLabel>(client, "L_Status", "L_Status");
        button = named<QPushButton>(client, "B_GoTo", "B_GoTo");
        check = named<QCheckBox>(client, "C_Check", "C_Check");
        edit = named<QLineEdit>(client, "Edit1", "Edit1");
        own = named<TOwnLabel>(client, "Own1", "Own1");
        // Puts Inner1 one level deeper than the other controls: its parent is the group box, not
        // the central widget.
        auto *group = named<QGroupBox>(client, "Group1");
        inner = named<QLabel>(group, "Inner1", "Inner1");
        statik = named<QLabel>(client, "Static1", "Static1");
        statik->setProperty("kind", "TStaticText");
        picture = named<QLabel>(client, "Picture1");
        QPixmap pixmap(4, 4);
        pixmap.fill(Qt::red);
        // A QLabel holds either a text or a pixmap, so a caption written to this label would drop
        // the picture. The test detects that by the pixmap becoming null.
        picture->setPixmap(pixmap);

        menu = form.menuBar()->addMenu("File2");
        menu->setObjectName("File2");
        exit = item(menu, "Exit1");
        menu->addSeparator();
        sub = menu->addMenu("Allign1");
        sub->setObjectName("Allign1");
        deep = item(sub, "DataFile1");
    }
    // The list is global and outlives the fixture; without this the captions would leak into later
    // tests.
    void TearDown() override { language::OBJECT_LIST.clear(); }

    // Replaces the whole list. Section and name are stored in upper case, so "f_test" and "F_Test"
    // land in the same section, while captions keep their case. Rows are appended in the order
    // given, which the test of duplicate entries relies on.
    void table(std::initializer_list<std::array<const char *, 3>> entries) {
        language::OBJECT_LIST.clear();
        for (const auto &[section, name, caption] : entries)
            language::OBJECT_LIST.push_back(
                {QString(name).toUpper(), caption, QString(section).toUpper(), {}});
    }

    // Owns the controls and menus below through Qt's parent chain, so the raw pointers are valid
    // as long as the form is.
    QMainWindow form;
    QLabel *label, *own, *inner, *statik, *picture;
    QPushButton *button;
    QCheckBox *check;
    QLineEdit *edit;
    QMenu *menu, *sub;
    QAction *exit, *deep;
};

TEST_F(FormLanguage, SetAllTranslatesCaptionsOfTheKindsOnTheWindow) {
    // Rows whose caption starts with "not" are traps: each names something that exists, and the
    // caption must not arrive there.
    table({{"f_test", "F_Test", "Test window"},
           {"F_TEST", "l_status", "Zustand"},
           {"F_Test", "B_GoTo", "Anfahren"},
           {"F_Test", "C_Check", "Prüfen"},
           {"F_Test", "Static1", "Statisch"},
           {"F_Test", "Edit1", "not for edits"},
           {"F_Test", "Own1", "not for other classes"},
           {"F_Test", "Inner1", "not inside a group box"},
           {"F_Test", "Picture1", "not for pictures"},
           {"F_Test", "File2", "&Datei"},
           {"F_Test", "Exit1", "B&eenden"},
           {"F_Test", "Allign1", "Ausrichtung"},
           {"F_Test", "DataFile1", "not in a deeper menu"},
           {"F_Test", "", "a line without a name: not for the separator"},
           {"Other", "B_GoTo", "not from another section"}});
    language::SETALL(&form);

    EXPECT_EQ(form.windowTitle(), "Test window");
    EXPECT_EQ(label->text(), "Zustand");
    EXPECT_EQ(button->text(), "Anfahren");
    EXPECT_EQ(check->text(), "Prüfen");
    EXPECT_EQ(statik->text(), "Statisch");
    EXPECT_EQ(edit->text(), "Edit1");
    EXPECT_EQ(own->text(), "Own1");
    EXPECT_EQ(inner->text(), "Inner1");
    EXPECT_FALSE(picture->pixmap().isNull());
    EXPECT_EQ(menu->title(), "&Datei");
    EXPECT_EQ(exit->text(), "B&eenden");
    EXPECT_EQ(sub->title(), "Ausrichtung");
    EXPECT_EQ(deep->text(), "DataFile1");
    // The separator has no object name, so the row with the empty name would match it if names
    // alone were compared.
    for (QAction *a : menu->actions()) {
        if (a->isSeparator()) {
            EXPECT_EQ(a->text(), "");
        }
    }
}

TEST_F(FormLanguage, MissingOrEmptyEntries) {
    // No entry keeps the text; an empty entry empties it; the later of two entries wins.
    table({{"F_Test", "B_GoTo", ""}, {"F_Test", "Exit1", "first"}, {"F_Test", "Exit1", "second"}});
    language::SETALL(&form);
    EXPECT_EQ(label->text(), "L_Status");
    EXPECT_EQ(button->text(), "");
    EXPECT_EQ(exit->text(), "second");
    EXPECT_EQ(form.windowTitle(), "F_Test");
}

TEST_F(FormLanguage, SetMultiFillsAListAndLeavesTheControl) {
    std::array<QString, 3> speeds = {"Slow", "Middle", "Fast"};
    table({});
    language::SETMULTI(speeds, button);
    EXPECT_EQ(speeds[2], "Fast"); // no entry: the built-in texts stay

    // Four pieces for three places: the empty second piece replaces "Middle" with an empty text,
    // and "Extra" is dropped. The button supplies the name to look up, and its own text must not
    // become the list.
    table({{"F_Test", "B_GoTo", "Langsam;;Schnell;Extra"}});
    language::SETMULTI(speeds, button);
    EXPECT_EQ(speeds, (std::array<QString, 3>{"Langsam", "", "Schnell"}));
    EXPECT_EQ(button->text(), "B_GoTo");
}

TEST(ControlKinds, OneTableForTranslationAndScaling) {
    QWidget form;
    QPushButton toggle(&form);
    // Being checkable is what sets this button apart: the kind expected below is TToggleBox.
    toggle.setCheckable(true);
    QFrame bevel(&form);
    QLabel label(&form);
    TOwnLabel own(&form);
    QWidget panel(&form);
    QMainWindow main;
    auto *client = new QWidget(&main);
    main.setCentralWidget(client);
    auto *onClient = new QLabel(client);
    // QMainWindow creates its menu bar on the first call of menuBar(), so this line also gives the
    // lookup below something to find.
    main.menuBar()->addMenu("m");

    EXPECT_EQ(control_kinds::kind(&toggle), "TToggleBox");
    EXPECT_EQ(control_kinds::kind(&bevel), "TBevel");
    EXPECT_EQ(control_kinds::kind(&label), "TLabel");
    // Q_OBJECT gives the subclass its own name in the meta-object, so it can be told from a plain
    // QLabel.
    EXPECT_EQ(control_kinds::kind(&own), "TOwnLabel");
    EXPECT_EQ(control_kinds::kind(&panel), "TPanel");
    EXPECT_EQ(control_kinds::controls(&form).size(), 5);
    // Neither the central widget nor the menu bar counts as a control here; for a main window the
    // list comes from inside the central widget.
    EXPECT_EQ(control_kinds::controls(&main), QList<QWidget *>{onClient});
    EXPECT_NE(control_kinds::menuBar(&main), nullptr);
    EXPECT_EQ(control_kinds::menuBar(&form), nullptr);
}

} // namespace

#include "test_form_language.moc"
