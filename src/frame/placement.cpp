#include "placement.h"

#include <algorithm>
#include <vector>

namespace placement {

namespace {

// VALUE kept within LOW..HIGH; LOW when the range is empty (a window larger than the screen
// keeps its top-left corner on the screen).
int clampInto(int value, int low, int high) {
    return high < low ? low : std::clamp(value, low, high);
}

// Pixels of A covered by B.
qint64 cover(const QRect &a, const QRect &b) {
    const QRect common = a.intersected(b);
    return common.isEmpty() ? 0 : qint64(common.width()) * common.height();
}

// Pixels between two rectangles, across plus down; 0 when they touch or overlap.
int distance(const QRect &a, const QRect &b) {
    const int across = std::max({0, a.left() - b.right() - 1, b.left() - a.right() - 1});
    const int down = std::max({0, a.top() - b.bottom() - 1, b.top() - a.bottom() - 1});
    return across + down;
}

// The places to look at, the four level with the main window first.
std::vector<QPoint> places(const QRect &main, const QSize &size, const QList<QRect> &taken) {
    const int w = size.width(), h = size.height();
    std::vector<QPoint> out{{main.right() + 1 + GAP, main.top()},
                            {main.left() - GAP - w, main.top()},
                            {main.left(), main.bottom() + 1 + GAP},
                            {main.left(), main.top() - GAP - h}};
    QList<int> xs{main.right() + 1 + GAP, main.left() - GAP - w, main.left()};
    QList<int> ys{main.top(), main.bottom() + 1 + GAP, main.top() - GAP - h};
    for (const QRect &t : taken) {
        xs << t.right() + 1 + GAP << t.left() - GAP - w << t.left();
        ys << t.bottom() + 1 + GAP << t.top() - GAP - h << t.top();
    }
    for (int x : xs)
        for (int y : ys)
            out.emplace_back(x, y);
    return out;
}

} // namespace

QPoint beside(const QRect &MAIN, const QSize &SIZE, const QRect &AVAILABLE,
              const QList<QRect> &TAKEN) {
    const auto inside = [&](QPoint p) {
        if (AVAILABLE.isEmpty())
            return p;
        return QPoint(clampInto(p.x(), AVAILABLE.left(), AVAILABLE.right() + 1 - SIZE.width()),
                      clampInto(p.y(), AVAILABLE.top(), AVAILABLE.bottom() + 1 - SIZE.height()));
    };
    // Per place: what it covers (the main window, then each taken window) and its distance.
    struct TCost {
        std::vector<qint64> covered;
        int apart;
        bool operator<(const TCost &o) const {
            return covered != o.covered ? covered < o.covered : apart < o.apart;
        }
    };
    QPoint best;
    TCost least{{}, 0};
    bool found = false;
    for (const QPoint &place : places(MAIN, SIZE, TAKEN)) {
        const QRect window(inside(place), SIZE);
        TCost cost{{cover(window, MAIN)}, distance(window, MAIN)};
        for (const QRect &t : TAKEN)
            cost.covered.push_back(cover(window, t));
        if (!found || cost < least) {
            best = window.topLeft();
            least = cost;
            found = true;
        }
    }
    return best;
}

} // namespace placement
