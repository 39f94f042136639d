#include "placement.h"

#include <algorithm>
#include <limits>

namespace placement {

namespace {

// VALUE kept within LOW..HIGH; LOW when the range is empty (a window larger than the screen
// keeps its top-left corner on the screen).
int clampInto(int value, int low, int high) {
    return high < low ? low : std::clamp(value, low, high);
}

struct TArea {
    QRect MAIN;
    QSize SIZE;
    QRect AVAILABLE;
    QList<QRect> TAKEN;

    bool limited() const { return !AVAILABLE.isEmpty(); }
    int slideX(int x) const {
        return limited() ? clampInto(x, AVAILABLE.left(), AVAILABLE.right() + 1 - SIZE.width()) : x;
    }
    int slideY(int y) const {
        return limited() ? clampInto(y, AVAILABLE.top(), AVAILABLE.bottom() + 1 - SIZE.height())
                         : y;
    }
    bool fits(QPoint at) const {
        const QRect window(at, SIZE);
        if (limited() && !AVAILABLE.contains(window))
            return false;
        if (window.intersects(MAIN))
            return false;
        return std::none_of(TAKEN.begin(), TAKEN.end(),
                            [&](const QRect &taken) { return window.intersects(taken); });
    }
    // Pixels of the main window that a window at AT would cover.
    qint64 cover(QPoint at) const {
        const QRect common = QRect(at, SIZE).intersected(MAIN);
        return common.isEmpty() ? 0 : qint64(common.width()) * common.height();
    }
};

} // namespace

QPoint BESIDE(const QRect &MAIN, const QSize &SIZE, const QRect &AVAILABLE,
              const QList<QRect> &TAKEN) {
    const TArea area{MAIN, SIZE, AVAILABLE, TAKEN};
    const int right = MAIN.right() + 1 + GAP;
    const int left = MAIN.left() - GAP - SIZE.width();
    const int below = MAIN.bottom() + 1 + GAP;
    const int above = MAIN.top() - GAP - SIZE.height();

    // Along a side: level with the main window, then past each window already there.
    QList<int> downs{MAIN.top()};
    QList<int> across{MAIN.left()};
    for (const QRect &taken : TAKEN) {
        downs << taken.bottom() + 1 + GAP;
        across << taken.right() + 1 + GAP;
    }
    QList<QPoint> places;
    for (int x : {right, left})
        for (int y : downs)
            places << QPoint(x, area.slideY(y));
    for (int y : {below, above})
        for (int x : across)
            places << QPoint(area.slideX(x), y);
    for (const QPoint &place : places)
        if (area.fits(place))
            return place;

    QPoint best;
    qint64 least = std::numeric_limits<qint64>::max();
    for (const QPoint place : {QPoint(right, MAIN.top()), QPoint(left, MAIN.top()),
                               QPoint(MAIN.left(), below), QPoint(MAIN.left(), above)}) {
        const QPoint inside(area.slideX(place.x()), area.slideY(place.y()));
        if (area.cover(inside) < least) {
            least = area.cover(inside);
            best = inside;
        }
    }
    return best;
}

} // namespace placement
