// The orientation sketch on recorded drawing calls: the worked example, the painter's order of
// a tube above and below the horizon, the equatorial mode, the tube inside the window in either
// mode, rounding halves to even, and a malformed site latitude or values that are no direction.
#include "frame/params.h"
#include "windows/scope_view.h"

#include <QImage>
#include <gtest/gtest.h>

#include <limits>

using namespace scope_view;

namespace {

class TRecorder : public TCanvas {
public:
    QStringList calls;
    void penWidth(int width) override { calls << QStringLiteral("W%1").arg(width); }
    void penColor(const QColor &c) override {
        calls << (c == QColor(0, 0, 0)         ? QStringLiteral("black")
                  : c == QColor(128, 128, 128) ? QStringLiteral("grey")
                                               : c.name());
    }
    void LINE(QPoint a, QPoint b) override {
        calls << QStringLiteral("%1,%2-%3,%4").arg(a.x()).arg(a.y()).arg(b.x()).arg(b.y());
    }
    void TEXT(QPoint p, const QString &text) override {
        calls << QStringLiteral("%1@%2,%3").arg(text).arg(p.x()).arg(p.y());
    }
    QString joined() const { return calls.join(QLatin1Char(' ')); }
};

TEST(ScopeSketch, WorkedExampleSouthAt45DegreesInHorizontalMode) {
    double HROT = 0, VROT = 0;
    horRotation(648000, 162000, HROT, VROT);
    EXPECT_DOUBLE_EQ(HROT, 0);
    EXPECT_DOUBLE_EQ(VROT, 0.25);
    TRecorder r;
    drawSketch(r, 517, 423, HROT, VROT, false);
    // The mount at the middle, C = (258, 211); the sketch's size follows the half height,
    // 211 / 1.05 = 200 (not the half width 258): L = 160, R = 40. Cross and axis, arm to
    // G = (194, 230), tube to T = (194, 117) with width 40 after the cross, opening dot with
    // width 30, labels at P1..P4.
    EXPECT_EQ(r.joined(), "W1 black 258,211-258,31 258,211-118,251 258,211-388,231 "
                          "258,211-128,191 258,211-398,171 W5 black 258,211-194,230 "
                          "W40 grey 258,211-194,117 W30 black 194,117-194,117 "
                          "S@118,251 E@388,231 W@128,191 N@398,171");
}

TEST(ScopeSketch, TubeBelowTheHorizonIsDrawnFirstAndWithoutOpening) {
    TRecorder r;
    drawSketch(r, 517, 423, 0, -0.1, false);
    ASSERT_GE(r.calls.size(), 3);
    EXPECT_EQ(r.calls.mid(0, 2), (QStringList{"W40", "grey"}));
    EXPECT_TRUE(r.calls[2].startsWith("258,211-"));
    EXPECT_EQ(r.calls.count("grey"), 1);
    EXPECT_FALSE(r.calls.contains("W30"));
}

TEST(ScopeSketch, OpeningDotOnlyWhenTheTubeFacesTheViewer) {
    struct Row {
        double AZ, ALT;
        bool dot;
    } table[] = {
        {648000, 0, true},       // south horizon: HROT 0, VROT 0, drawn after the cross
        {0, 162000, false},      // north: HROT 1
        {324000, 162000, true},  // east: HROT 0.5
        {972000, 162000, false}, // west: HROT -0.5
        {790000, 162000, false}, // HROT -0.22: just outside the open range
    };
    for (const Row &row : table) {
        SCOPED_TRACE(row.AZ);
        double HROT, VROT;
        horRotation(row.AZ, row.ALT, HROT, VROT);
        TRecorder r;
        drawSketch(r, 517, 423, HROT, VROT, false);
        EXPECT_EQ(r.calls.contains("W30"), row.dot);
        EXPECT_EQ(r.calls.indexOf("grey"), 11); // after cross, axis and arm
    }
    // South horizon: T from X = cos(-0.69 pi), Y = sin(-0.69 pi).
    TRecorder r;
    drawSketch(r, 517, 423, 0, 0, false);
    EXPECT_TRUE(r.joined().contains("W40 grey 258,211-168,237 W30 black 168,237-168,237"))
        << r.joined().toStdString();
}

TEST(ScopeSketch, EquatorialRotationFromRightAscensionAlone) {
    struct Row {
        double RA, DE, hrot, vrot;
    } table[] = {
        {0, 0, 0, 0},                 // -2 wraps to 0
        {648000, 324000, -1, 1},      // -1 is not below -1: stays
        {324000, -162000, 0.5, -0.5}, // -1.5 wraps to 0.5
        {972000, 0, -0.5, 0},
        {1296000, 0, 0, 0},
    };
    for (const Row &row : table) {
        SCOPED_TRACE(row.RA);
        double HROT, VROT;
        eqRotation(row.RA, row.DE, HROT, VROT);
        EXPECT_DOUBLE_EQ(HROT, row.hrot);
        EXPECT_DOUBLE_EQ(VROT, row.vrot);
    }
}

TEST(ScopeSketch, EquatorialModeCentresVerticallyAndAddsTheHalfAngleDot) {
    TRecorder r;
    drawSketch(r, 517, 423, 0, 0.25, true);
    // V = 423 div 2 = 211; the sketch's size follows the half height, 211 / 1.05 = 200 (not the
    // half width 258): L = 160, R = 40, opening width 30. Opening dot at T, then the second dot
    // at half the altitude angle: 211 - rnd(160 sin(pi/8) - 18.71) = 211 - 43.
    const QString s = r.joined();
    EXPECT_TRUE(s.contains("W40 grey 258,211-194,117 W30 black 194,117-194,117 "
                           "W30 black 194,168-194,168"))
        << s.toStdString();
    EXPECT_TRUE(s.endsWith("0@118,251 6@388,231 18@128,191 12@398,171")) << s.toStdString();

    // Below the equator the second dot still comes (after the cross), the first does not.
    TRecorder below;
    drawSketch(below, 517, 423, 0, -0.25, true);
    EXPECT_EQ(below.calls.count("W30"), 1);
    EXPECT_EQ(below.calls.indexOf("grey"), 1);
}

// Every line, with half its pen width around it, lies inside the paint box: at the design size
// (wider than high), at the main window's scale 1.8 and in tall and flat windows, for the tube
// turned all round and from straight down to straight up, in either mode.
TEST(ScopeSketch, TubeStaysInsideThePaintBox) {
    class TBounds : public TCanvas {
    public:
        QRect box;
        int width = 1, outside = 0;
        void penWidth(int w) override { width = w; }
        void penColor(const QColor &) override {}
        void LINE(QPoint a, QPoint b) override {
            const int half = (width + 1) / 2;
            for (QPoint p : {a, b})
                if (!box.adjusted(half, half, -half, -half).contains(p))
                    ++outside;
        }
        void TEXT(QPoint, const QString &) override {}
    };
    for (bool equatorial : {true, false})
        for (QSize size : {QSize(517, 423), QSize(931, 761), QSize(300, 600), QSize(600, 200)}) {
            TBounds canvas;
            canvas.box = QRect(QPoint(0, 0), size);
            // Right ascension or azimuth all round, declination or altitude end to end.
            for (double across = 0; across < 1296000; across += 54000)
                for (double up = -324000; up <= 324000; up += 32400) {
                    double HROT, VROT;
                    if (equatorial)
                        eqRotation(across, up, HROT, VROT);
                    else
                        horRotation(across, up, HROT, VROT);
                    drawSketch(canvas, size.width(), size.height(), HROT, VROT, equatorial);
                }
            EXPECT_EQ(canvas.outside, 0) << (equatorial ? "equatorial " : "horizontal ")
                                         << size.width() << "x" << size.height();
        }
}

TEST(ScopeSketch, EveryCoordinateRoundsHalvesToEven) {
    EXPECT_EQ(rnd(0.5), 0);
    EXPECT_EQ(rnd(1.5), 2);
    EXPECT_EQ(rnd(2.5), 2);
    EXPECT_EQ(rnd(-3.5), -4);
    // H = 5, high enough for the sketch's size to be H (V = 6): axis rnd(4.5) = 4, P1 x
    // rnd(3.5) = 4, P2 rnd(3.25) = 3 and rnd(0.5) = 0.
    TRecorder r;
    drawSketch(r, 11, 12, 1, 0, false);
    EXPECT_EQ(r.calls.mid(2, 5),
              (QStringList{"5,6-5,2", "5,6-1,7", "5,6-8,6", "5,6-2,6", "5,6-9,5"}));
}

class ScopeWindow : public ::testing::Test {
protected:
    void SetUp() override {
        params::clearParams();
        params::INIT_PARAM();
        window.resize(517, 423);
    }
    TFScope window;
};

TEST_F(ScopeWindow, PaintsFromItsValuesAndTheParametersReadAtEachPaint) {
    EXPECT_EQ(window.PaintBox1()->size(), QSize(517, 423)); // follows the client area
    window.RA = 0;
    window.DE = 0;
    window.LSTM = 0;
    TRecorder hor;
    EXPECT_TRUE(window.PaintBox1Paint(hor));
    EXPECT_TRUE(hor.calls.contains("N@398,171"));

    params::SET_PARAM(QStringLiteral("View_Eq"), QStringLiteral("Yes"));
    TRecorder eq;
    EXPECT_TRUE(window.PaintBox1Paint(eq));
    EXPECT_TRUE(eq.calls.contains("12@398,171"));
}

TEST_F(ScopeWindow, MalformedLatitudeDrawsNothingAndRaisesNothing) {
    params::SET_PARAM(QStringLiteral("Lat"), QStringLiteral("52x24"));
    TRecorder r;
    EXPECT_FALSE(window.PaintBox1Paint(r));
    EXPECT_TRUE(r.calls.isEmpty());
    EXPECT_NO_THROW(window.PaintBox1()->grab());
}

TEST_F(ScopeWindow, ValuesThatAreNoDirectionDrawNothing) {
    // A latitude of 1e308 degrees made the rotation not-a-number, whose conversion to int is
    // undefined; beyond the poles there is no site either.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char *lat;
        double ra, de, lst;
    };
    for (const Case &c : {Case{"1e308d0'0\"", 0, 0, 0}, Case{"90d00'00.1\"", 0, 0, 0},
                          Case{"-95d00'00.0\"", 0, 0, 0}, Case{"52d00'00.0\"", nan, 0, 0},
                          Case{"52d00'00.0\"", 0, inf, 0}, Case{"52d00'00.0\"", 0, 0, -inf},
                          Case{"52d00'00.0\"", 1e308, 0, 0}, Case{"52d00'00.0\"", 0, 648001, 0}}) {
        SCOPED_TRACE(c.lat);
        SCOPED_TRACE(c.ra);
        params::SET_PARAM(QStringLiteral("Lat"), QString::fromLatin1(c.lat));
        for (const char *eq : {"No", "Yes"}) {
            params::SET_PARAM(QStringLiteral("View_Eq"), QString::fromLatin1(eq));
            window.RA = c.ra;
            window.DE = c.de;
            window.LSTM = c.lst;
            TRecorder r;
            EXPECT_FALSE(window.PaintBox1Paint(r)) << eq;
            EXPECT_TRUE(r.calls.isEmpty()) << eq;
        }
    }
    // The poles themselves are sites.
    params::SET_PARAM(QStringLiteral("Lat"), QStringLiteral("-90d00'00.0\""));
    params::SET_PARAM(QStringLiteral("View_Eq"), QStringLiteral("No"));
    window.RA = window.DE = window.LSTM = 0;
    TRecorder pole;
    EXPECT_TRUE(window.PaintBox1Paint(pole));
    EXPECT_EQ(rnd(nan), 0);
    EXPECT_EQ(rnd(1e300), std::numeric_limits<int>::max());
    EXPECT_EQ(rnd(-inf), std::numeric_limits<int>::min());
}

TEST_F(ScopeWindow, RealPaintShowsTheGreyTubeAndTheBlackOpening) {
    // Pointing south at 45 degrees from a site at 45 degrees north: the worked example's tube.
    params::SET_PARAM(QStringLiteral("Lat"), QStringLiteral("45d00'00.0\""));
    window.RA = 0;
    window.DE = 0;
    window.LSTM = 0;
    const QImage image = window.PaintBox1()->grab().toImage();
    EXPECT_EQ(image.pixelColor(194, 117), QColor(0, 0, 0));       // opening dot
    EXPECT_EQ(image.pixelColor(226, 164), QColor(128, 128, 128)); // along the tube
}

} // namespace
