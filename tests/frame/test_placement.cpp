// Where auxiliary windows open against the main window's geometry and the screen's available
// area, and the text colour that stays readable on a lock or warning colour.
#include "frame/colors.h"
#include "frame/placement.h"

#include <gtest/gtest.h>

using placement::beside;
using placement::GAP;

namespace {

const QRect SCREEN(0, 0, 1920, 1050); // available area: below it a panel of 30 pixels
const QSize MAIN_SIZE(495, 443);      // the main window with its frame
const QSize EMERGENCY(209, 242);

TEST(Placement, BesideTheMainWindowWhereThereIsRoom) {
    struct {
        const char *where;
        QRect main;
        QSize size;
        QPoint expected;
    } const table[] = {
        {"middle: right, level with the top", QRect(QPoint(400, 100), MAIN_SIZE), EMERGENCY,
         QPoint(400 + 495 + GAP, 100)},
        {"at the right edge: left", QRect(QPoint(1425, 100), MAIN_SIZE), EMERGENCY,
         QPoint(1425 - GAP - 209, 100)},
        {"low on the screen: slides up along the edge", QRect(QPoint(400, 900), MAIN_SIZE),
         EMERGENCY, QPoint(915, 1050 - 242)},
        {"as wide as the screen: below", QRect(0, 0, 1920, 500), EMERGENCY, QPoint(0, 520)},
        {"wide and low: above", QRect(0, 600, 1920, 450), EMERGENCY, QPoint(0, 600 - GAP - 242)},
        {"the orientation view, right (the main window's old place)", QRect(0, 0, 495, 443),
         QSize(517, 443), QPoint(515, 0)},
    };
    for (const auto &row : table) {
        const QPoint at = beside(row.main, row.size, SCREEN);
        EXPECT_EQ(at, row.expected) << row.where;
        EXPECT_FALSE(QRect(at, row.size).intersects(row.main)) << row.where;
        EXPECT_TRUE(SCREEN.contains(QRect(at, row.size))) << row.where;
    }
}

TEST(Placement, ClearOfTheWindowsAlreadyOnShow) {
    const QRect main(QPoint(400, 100), MAIN_SIZE);
    const QRect scope(QPoint(915, 100), QSize(517, 443));
    // The right-hand side is taken: the left is as near.
    EXPECT_EQ(beside(main, QSize(305, 313), SCREEN, {scope}), QPoint(400 - GAP - 305, 100));
    // Both sides taken: below the main window.
    const QRect left(QPoint(0, 0), QSize(380, 1050));
    EXPECT_EQ(beside(main, QSize(305, 313), SCREEN, {scope, left}), QPoint(400, 100 + 443 + GAP));
    // The main window at the top left and three windows: the emergency stop right of it, the
    // manual window below it, the orientation view right of it under the emergency stop.
    const QRect corner(QPoint(0, 0), MAIN_SIZE);
    const QRect emergency(beside(corner, EMERGENCY, SCREEN), EMERGENCY);
    EXPECT_EQ(emergency.topLeft(), QPoint(495 + GAP, 0));
    const QRect manual(beside(corner, QSize(305, 313), SCREEN, {emergency}), QSize(305, 313));
    EXPECT_EQ(manual.topLeft(), QPoint(0, 443 + GAP));
    const QRect view(beside(corner, QSize(517, 443), SCREEN, {emergency, manual}), QSize(517, 443));
    EXPECT_EQ(view.topLeft(), QPoint(495 + GAP, 242 + GAP));
    for (const QRect &r : {emergency, manual, view}) {
        EXPECT_FALSE(r.intersects(corner));
        EXPECT_TRUE(SCREEN.contains(r));
    }
    EXPECT_FALSE(view.intersects(manual) || view.intersects(emergency));
}

TEST(Placement, NoRoomAnywhereCoversTheLeastOfTheMainWindow) {
    // A maximised main window: every place covers it; the window stays on the screen.
    const QPoint at = beside(SCREEN, EMERGENCY, SCREEN);
    EXPECT_TRUE(SCREEN.contains(QRect(at, EMERGENCY)));
    // A small screen with the main window at its top left: the bottom right corner covers
    // 100 x 143 pixels of it, any other place more.
    const QRect small(0, 0, 800, 600);
    const QRect main(0, 0, 600, 443);
    EXPECT_EQ(beside(main, QSize(300, 300), small), QPoint(500, 300));
    // Among places that all cover the main window as much, the one clear of the first taken
    // window (the emergency stop) wins over one clear of the second.
    const QRect emergency(500, 0, 300, 300), manual(500, 300, 300, 300);
    const QPoint view = beside(main, QSize(300, 300), small, {emergency, manual});
    EXPECT_FALSE(QRect(view, QSize(300, 300)).intersects(emergency));
    // Without a known screen the right-hand place is taken as it is.
    EXPECT_EQ(beside(main, QSize(300, 300), QRect()), QPoint(620, 0));
}

TEST(Colours, TextStaysReadableOnAnyBackground) {
    const QColor black(0, 0, 0), light(245, 245, 245);
    struct {
        quint32 background;
        QColor text;
    } const table[] = {
        {0x0000FF00, black}, // lock green
        {0x0000FFFF, black}, // flip yellow
        {0x000000FF, black}, // warning red (black contrasts 5.3:1, white 4:1)
        {0x00FFFFFF, black}, {0x00000000, light}, {0x00800000, light}, // navy
        {0x00FF0000, light},                                           // blue
        {0x00008000, light},                                           // dark green
        {0x00808080, black},                                           // grey
    };
    for (const auto &row : table)
        EXPECT_EQ(colors::contrastText(colors::color(row.background)), row.text)
            << std::hex << row.background;
}

} // namespace
