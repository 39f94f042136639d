// Proportional scaling applied to a window: records from the window, rescaling from them, the
// controls left alone, and the shared scale taken over by another window.
#include "qstring_print.h"
#include "windows/form_size.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

QFont pixels(int size) {
    QFont font;
    font.setPixelSize(size);
    return font;
}

// A window designed 400 x 300 with a button, a bevel, a container holding a label, and a label
// excluded from scaling.
class FormSize : public ::testing::Test {
protected:
    void SetUp() override {
        size::clear();
        form.setObjectName("F_Scaled");
        form.resize(400, 300);
        button = make<QPushButton>("Button1", {20, 10, 75, 25});
        button->setFont(pixels(9));
        bevel = make<QFrame>("Bevel1", {20, 10, 75, 25});
        group = make<QGroupBox>("Group1", {100, 100, 80, 60});
        inner = new QLabel("inner", group);
        inner->setObjectName("Inner1");
        inner->setGeometry(5, 20, 50, 20);
        kept = make<QLabel>("Kept1", {300, 280, 90, 16});
        size::ADD_NONRESIZE("kept1");
        size::GET_OBJECTS(&form);
    }
    void TearDown() override { size::clear(); }

    template <class W> W *make(const char *name, QRect geometry) {
        auto *w = new W(&form);
        w->setObjectName(name);
        w->setGeometry(geometry);
        return w;
    }

    QWidget form;
    QPushButton *button;
    QFrame *bevel;
    QGroupBox *group;
    QLabel *inner, *kept;
};

TEST_F(FormSize, ControlsFollowTheWindowFromTheirDesign) {
    const struct {
        int w, h;
        QRect button, bevel, group;
        int font;
    } cases[] = {
        // The worked example: H 1.5, W 2.0, sizes with 1.5, halves to even.
        {800, 450, {40, 15, 112, 38}, {40, 15, 150, 38}, {200, 150, 120, 90}, 14},
        // Smaller than designed; fonts stop at 6 pixels.
        {200, 150, {10, 5, 38, 12}, {10, 5, 38, 12}, {50, 50, 40, 30}, 6},
        // Back at the design size: nothing has drifted.
        {400, 300, {20, 10, 75, 25}, {20, 10, 75, 25}, {100, 100, 80, 60}, 9},
    };
    for (const auto &c : cases) {
        form.resize(c.w, c.h);
        size::SET_OBJECTS(&form);
        EXPECT_EQ(button->geometry(), c.button) << c.w;
        EXPECT_EQ(bevel->geometry(), c.bevel) << c.w;
        EXPECT_EQ(group->geometry(), c.group) << c.w;
        EXPECT_EQ(button->font().pixelSize(), c.font) << c.w;
        // A container's children keep their design geometry inside it; excluded names stay.
        EXPECT_EQ(inner->geometry(), QRect(5, 20, 50, 20)) << c.w;
        EXPECT_EQ(kept->geometry(), QRect(300, 280, 90, 16)) << c.w;
    }
}

TEST_F(FormSize, RecordsTheWindowAndItsControls) {
    const size::win_obj window = size::GET_CTRL("f_scaled", "F_SCALED");
    EXPECT_EQ(window.WIDTH, 400);
    EXPECT_EQ(window.HEIGHT, 300);
    const size::win_obj b = size::GET_CTRL("F_Scaled", "Button1");
    EXPECT_EQ(QRect(b.LEFT, b.TOP, b.WIDTH, b.HEIGHT), QRect(20, 10, 75, 25));
    EXPECT_EQ(b.FONTSIZE, 9);
    EXPECT_EQ(size::GET_CTRL("F_Scaled", "Bevel1").FONTSIZE, 0);
    EXPECT_EQ(size::GET_CTRL("F_Scaled", "Inner1").NAME, ""); // only direct children
}

TEST_F(FormSize, AnotherWindowTakesOverTheSharedScale) {
    // WIN_SCALE off: the window keeps its size.
    size::RESIZE_WIN(&form);
    EXPECT_EQ(form.size(), QSize(400, 300));
    EXPECT_EQ(button->geometry(), QRect(20, 10, 75, 25));

    size::WIN_SCALE = true;
    size::WIN_RESIZE = 1.1;
    size::RESIZE_WIN(&form);
    EXPECT_EQ(form.size(), QSize(440, 330));
    EXPECT_EQ(button->geometry(), QRect(22, 11, 82, 28)); // 82.5 -> 82, 27.5 -> 28
    EXPECT_EQ(button->font().pixelSize(), 10);
}

TEST(FormSizeMain, MainWindowScalesItsClientAreaAndSkipsItsMenu) {
    size::clear();
    QMainWindow main;
    main.setObjectName("F_Main");
    main.resize(400, 300);
    main.menuBar()->addMenu("File2")->setObjectName("File2");
    auto *client = new QWidget(&main);
    main.setCentralWidget(client);
    auto *button = new QPushButton(client);
    button->setObjectName("Button1");
    button->setGeometry(20, 10, 75, 25);
    size::GET_OBJECTS(&main);
    // The design size is the client area below the menu bar, laid out before any showing.
    const size::win_obj design = size::GET_CTRL("F_Main", "F_Main");
    EXPECT_EQ(design.WIDTH, 400);
    EXPECT_EQ(design.HEIGHT, 300 - main.menuBar()->sizeHint().height());
    EXPECT_FALSE(size::RESIZEABLE("file2"));

    size::WIN_SCALE = true;
    size::WIN_RESIZE = 2;
    size::RESIZE_WIN(&main);
    const int menu = 300 - design.HEIGHT;
    EXPECT_EQ(main.size(), QSize(800, design.HEIGHT * 2 + menu));
    EXPECT_EQ(button->geometry(), QRect(40, 20, 150, 50));
    size::clear();
}

} // namespace
