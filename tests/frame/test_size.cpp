// Proportional scaling: the rules per kind, the factors, the records and their lookups.
#include "frame/size.h"
#include "qstring_print.h"

#include <gtest/gtest.h>

using namespace size;

namespace {

win_obj record(const char *name, int top, int left, int width, int height, int font = 0) {
    win_obj r;
    r.NAME = name;
    r.TOP = top;
    r.LEFT = left;
    r.WIDTH = width;
    r.HEIGHT = height;
    r.FONTSIZE = font;
    return r;
}

TEST(Scaling, RulesPerKind) {
    const win_obj design = record("c", 10, 20, 75, 25, 9);
    const struct {
        const char *kind;
        double h, w, r;
        TScaled expected; // top, left, height, width, font (0: unchanged)
    } cases[] = {
        // The worked example: 400 x 300 designed, 800 x 450 now: H 1.5, W 2.0, RESIZE 1.5.
        // Halves round to even: 37.5 -> 38, 112.5 -> 112, 13.5 -> 14.
        {"TButton", 1.5, 2.0, 1.5, {15, 40, 38, 112, 14}},
        {"TLabel", 1.5, 2.0, 1.5, {15, 40, 38, 112, 14}},
        {"TEdit", 1.5, 2.0, 1.5, {15, 40, 38, 112, 14}},
        {"TListBox", 1.5, 2.0, 1.5, {15, 40, 38, 112, 14}},
        // A bevel stretches with each axis and has no font.
        {"TBevel", 1.5, 2.0, 1.5, {15, 40, 38, 150, 0}},
        // Check boxes, images and containers: sizes with RESIZE, fonts unchanged.
        {"TCheckBox", 1.5, 2.0, 1.5, {15, 40, 38, 112, 0}},
        {"TImage", 1.5, 2.0, 1.5, {15, 40, 38, 112, 0}},
        {"TGroupBox", 1.5, 2.0, 1.5, {15, 40, 38, 112, 0}},
        // Smaller than designed: the same rules with factors below 1; fonts stop at 6 pixels.
        {"TButton", 0.5, 0.8, 0.5, {5, 16, 12, 38, 6}},
        {"TBevel", 0.5, 0.8, 0.5, {5, 16, 12, 60, 0}},
        {"TButton", 1.0, 1.0, 1.0, {10, 20, 25, 75, 9}},
    };
    for (const auto &c : cases) {
        const TScaled s = scale(design, c.kind, c.h, c.w, c.r);
        EXPECT_EQ(s.TOP, c.expected.TOP) << c.kind << " " << c.r;
        EXPECT_EQ(s.LEFT, c.expected.LEFT) << c.kind << " " << c.r;
        EXPECT_EQ(s.HEIGHT, c.expected.HEIGHT) << c.kind << " " << c.r;
        EXPECT_EQ(s.WIDTH, c.expected.WIDTH) << c.kind << " " << c.r;
        EXPECT_EQ(s.FONTSIZE, c.expected.FONTSIZE) << c.kind << " " << c.r;
    }
    // A control without a recorded font keeps its font.
    EXPECT_EQ(scale(record("c", 0, 0, 10, 10, 0), "TLabel", 2, 2, 2).FONTSIZE, 0);
}

TEST(Scaling, FactorsTakeTheSmallerForSizes) {
    const struct {
        int designW, designH, w, h;
        double hVal, wVal, resize;
    } cases[] = {
        {400, 300, 800, 450, 1.5, 2.0, 1.5},
        {600, 400, 660, 480, 1.2, 1.1, 1.1}, // the shared scale of the other windows
        {600, 400, 300, 100, 0.25, 0.5, 0.25},
    };
    for (const auto &c : cases) {
        double h = 0, w = 0, r = 0;
        ASSERT_TRUE(factors(record("F", 0, 0, c.designW, c.designH), c.h, c.w, h, w, r));
        EXPECT_DOUBLE_EQ(h, c.hVal);
        EXPECT_DOUBLE_EQ(w, c.wVal);
        EXPECT_DOUBLE_EQ(r, c.resize);
    }
    double h = 0, w = 0, r = 0;
    EXPECT_FALSE(factors(record("F", 0, 0, 0, 300), 100, 100, h, w, r));
}

TEST(Scaling, RecordsLookupsAndExclusions) {
    clear();
    win_list first;
    first.FORM = {record("F_list", 0, 0, 265, 432), record("Button1", 400, 23, 75, 25, 16),
                  record("Open1", 0, 0, 0, 0)};
    storeForm(first, 1);
    win_list other;
    other.FORM = {record("Main_View", 0, 0, 495, 403), record("Version", 384, 37, 200, 20)};
    storeForm(other, 0);

    // Names compare without regard to case; an unknown window or control gives an empty record.
    EXPECT_EQ(GET_CTRL("f_LIST", "button1").TOP, 400);
    EXPECT_EQ(GET_CTRL("main_view", "MAIN_VIEW").WIDTH, 495);
    EXPECT_EQ(GET_CTRL("F_list", "No_such").NAME, "");
    EXPECT_EQ(GET_CTRL("No_such", "Button1").NAME, "");

    // Menu items are excluded from scaling; so is what ADD_NONRESIZE names, in any case.
    EXPECT_FALSE(RESIZEABLE("OPEN1"));
    EXPECT_TRUE(RESIZEABLE("Button1"));
    ADD_NONRESIZE("version");
    EXPECT_FALSE(RESIZEABLE("Version"));

    // Recording a window again replaces its records; the lookup by name is exact.
    first.FORM[1].TOP = 410;
    storeForm(first, 1);
    EXPECT_EQ(FORM_LIST.size(), 2u);
    EXPECT_EQ(findForm("F_list"), 0);
    EXPECT_EQ(findForm("f_list"), -1);
    EXPECT_EQ(GET_CTRL("F_list", "Button1").TOP, 410);
    clear();
    EXPECT_TRUE(RESIZEABLE("Open1"));
    EXPECT_FALSE(WIN_SCALE);
}

} // namespace
