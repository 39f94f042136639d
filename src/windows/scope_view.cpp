#include "scope_view.h"

#include "frame/colors.h"
#include "frame/params.h"
#include "frame/settings.h"
#include "sky/convert.h"
#include "ui_scope_view.h"
#include "windows/form_language.h"
#include "windows/form_size.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QShowEvent>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace scope_view {

namespace {
// Largest magnitudes that still describe a direction, arcseconds: a site latitude reaches the
// pole, a declination as the controller link carries it half a circle, a right ascension or
// sidereal time one full circle either way.
constexpr double MAX_LATITUDE = 324000;
constexpr double MAX_DECLINATION = 648000;
constexpr double MAX_HOUR_ANGLE = 1296000;

bool within(double value, double limit) {
    return std::fabs(value) <= limit; // false for not-a-number
}
} // namespace

int rnd(double x) {
    // nearbyint rounds in the current mode, which is to nearest with halves to even. A value
    // an int cannot hold would make the conversion undefined: not-a-number gives 0 and the
    // rest is held to the int range.
    if (std::isnan(x))
        return 0;
    const double rounded = std::nearbyint(x);
    if (rounded <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    if (rounded >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return int(rounded);
}

void eqRotation(double RA, double DE, double &HROT, double &VROT) {
    HROT = 0 - (1296000 - RA) / 648000;
    if (HROT > 1)
        HROT = HROT - 2;
    if (HROT < -1)
        HROT = HROT + 2;
    VROT = DE / 324000;
}

void horRotation(double AZ, double ALT, double &HROT, double &VROT) {
    HROT = 1 - AZ / 648000;
    VROT = ALT / 648000;
}

namespace {

// The sketch's points for a window of WIDTH x HEIGHT pixels and the tube's turns.
struct SketchGeometry {
    int centreX, centreY;      // the mount, pixels
    int size;                  // the sketch's half size, pixels
    int tubeLength, tubeWidth; // pixels
    double towardsX, towardsY; // the tube's direction in the drawing plane
    QPoint tubeEnd, axisEnd, centre;
    std::array<QPoint, 4> marks; // the 0 h / S, 6 h / E, 18 h / W and 12 h / N points
    bool facing;                 // tube opening turned towards the viewer
    int opening;                 // the opening's dot, pixels
};

SketchGeometry sketchGeometry(int WIDTH, int HEIGHT, double HROT, double VROT) {
    const double pi = convert::PI;
    SketchGeometry g{};
    // The mount stands at the middle in both modes: in the horizontal one a tube pointing
    // below the horizon reaches as far down as one pointing up reaches up, which a mount a
    // quarter of the height above the bottom edge cut off.
    const int V = HEIGHT / 2;
    const int H = WIDTH / 2;
    // Size of the sketch, in pixels. The half-angle dot of the equatorial mode reaches up or
    // down from the centre by up to 1.2 x L plus half its pen, 1.04 x S, the tube of either
    // mode 1.02 x L plus half its pen, 0.92 x S (the axis less): with S kept below the half
    // height by that much the drawing stays inside, also at the design size, which is wider
    // than high.
    const int S = std::min(H, int(V / 1.05));
    const int L = rnd(S * 0.8);
    const double X = std::cos(VROT * pi) * std::cos((HROT - OFFSET) * pi);
    const double Y = std::cos(VROT * pi) * std::sin((HROT - OFFSET) * pi);
    g.centreX = H;
    g.centreY = V;
    g.size = S;
    g.tubeLength = L;
    g.tubeWidth = rnd(S * 0.2);
    g.towardsX = X;
    g.towardsY = Y;
    g.tubeEnd = QPoint(H + rnd(L * X), V - rnd(L * std::sin(VROT * pi) + L * 0.2 * Y));
    g.axisEnd = QPoint(H + rnd(L * X), V - rnd(L * 0.2 * Y));
    g.centre = QPoint(H, V);
    g.marks = {
        QPoint(H - rnd(S * 0.7), V + rnd(S * 0.2)), QPoint(H + rnd(S * 0.65), V + rnd(S * 0.1)),
        QPoint(H - rnd(S * 0.65), V - rnd(S * 0.1)), QPoint(H + rnd(S * 0.7), V - rnd(S * 0.2))};
    g.facing = -0.2 < HROT && HROT < 0.6;
    g.opening = g.tubeWidth - rnd(g.tubeWidth * 0.25);
    return g;
}

// The axes and the counterweight bar, black.
void drawMount(TCanvas &canvas, const SketchGeometry &g) {
    canvas.penWidth(1);
    canvas.penColor(QColor(0, 0, 0));
    canvas.LINE(g.centre, QPoint(g.centreX, g.centreY - rnd(g.size * 0.9)));
    for (const QPoint &mark : g.marks)
        canvas.LINE(g.centre, mark);
    canvas.penWidth(5);
    canvas.penColor(QColor(0, 0, 0));
    canvas.LINE(g.centre, g.axisEnd);
}

// The tube in grey, with its opening when it faces the viewer.
void drawTube(TCanvas &canvas, const SketchGeometry &g, bool withOpening) {
    canvas.penWidth(g.tubeWidth);
    canvas.penColor(QColor(128, 128, 128));
    canvas.LINE(g.centre, g.tubeEnd);
    if (withOpening && g.facing) {
        canvas.penWidth(g.opening);
        canvas.penColor(QColor(0, 0, 0));
        canvas.LINE(g.tubeEnd, g.tubeEnd);
    }
}

// The four directions' marks: hours of the equatorial mode, compass points of the other.
void drawLabels(TCanvas &canvas, const SketchGeometry &g, bool EQUATORIAL) {
    static const char *const hours[] = {"0", "6", "18", "12"};
    static const char *const compass[] = {"S", "E", "W", "N"};
    for (size_t i = 0; i < g.marks.size(); ++i)
        canvas.TEXT(g.marks[i], QString::fromLatin1(EQUATORIAL ? hours[i] : compass[i]));
}

} // namespace

void drawSketch(TCanvas &canvas, int WIDTH, int HEIGHT, double HROT, double VROT, bool EQUATORIAL) {
    const SketchGeometry g = sketchGeometry(WIDTH, HEIGHT, HROT, VROT);
    // A tube pointing below the horizon lies behind the mount: drawn first.
    if (VROT < 0)
        drawTube(canvas, g, false);
    drawMount(canvas, g);
    if (VROT >= 0)
        drawTube(canvas, g, true);
    if (EQUATORIAL && g.facing) {
        // The half-angle dot: where the tube points at half the declination.
        const QPoint D(g.centreX + rnd(g.tubeLength * g.towardsX),
                       g.centreY - rnd(g.tubeLength * std::sin(VROT * 0.5 * convert::PI) +
                                       g.tubeLength * 0.2 * g.towardsY));
        canvas.penWidth(g.opening);
        canvas.penColor(QColor(0, 0, 0));
        canvas.LINE(D, D);
    }
    drawLabels(canvas, g, EQUATORIAL);
}

bool paintScope(TCanvas &canvas, int WIDTH, int HEIGHT, double RA, double DE, double LSTM,
                const QString &LAT, bool VIEW_EQ) {
    double lat = 0;
    try {
        lat = convert::DEGTOREAL(LAT);
    } catch (const convert::EConvertError &) {
        // A malformed site latitude leaves the view empty; the operator fixes it in the
        // parameters, and a message box on every repaint would make the program unusable.
        return false;
    }
    // A latitude beyond the poles (1e308d), or a position that is out of range or no number
    // at all, has no direction to show: nothing is drawn, as for a malformed latitude.
    if (!within(lat, MAX_LATITUDE) || !within(DE, MAX_DECLINATION) || !within(RA, MAX_HOUR_ANGLE) ||
        !within(LSTM, MAX_HOUR_ANGLE))
        return false;
    double HROT = 0, VROT = 0;
    if (VIEW_EQ) {
        eqRotation(RA, DE, HROT, VROT);
    } else {
        double AZ = 0, ALT = 0;
        convert::RATOAZ(RA, DE, lat, LSTM, AZ, ALT);
        horRotation(AZ, ALT, HROT, VROT);
    }
    if (!std::isfinite(HROT) || !std::isfinite(VROT))
        return false;
    drawSketch(canvas, WIDTH, HEIGHT, HROT, VROT, VIEW_EQ);
    return true;
}

namespace {

// The sketch on a widget: wide pens with round ends, as the tube is drawn as one thick line.
class TPainterCanvas : public TCanvas {
public:
    TPainterCanvas(QPainter &painter, const QColor &text) : p(painter), textColour(text) {
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(pen);
    }
    void penWidth(int width) override {
        pen.setWidth(width);
        p.setPen(pen);
    }
    void penColor(const QColor &colour) override {
        pen.setColor(colors::shownInk(colour)); // black lines on black would vanish at night
        p.setPen(pen);
    }
    void LINE(QPoint from, QPoint to) override {
        if (from == to)
            p.drawPoint(from);
        else
            p.drawLine(from, to);
    }
    void TEXT(QPoint topLeft, const QString &text) override {
        // Labels in the canvas font and its colour, not in the pen's.
        p.save();
        p.setPen(QPen(textColour));
        p.drawText(topLeft + QPoint(0, p.fontMetrics().ascent()), text);
        p.restore();
    }

private:
    QPainter &p;
    QPen pen;
    QColor textColour;
};

} // namespace
} // namespace scope_view

TFScope::TFScope(QWidget *parent) : QWidget(parent), ui(std::make_unique<Ui::FScope>()) {
    ui->setupUi(this);
    setObjectName(QStringLiteral("FScope"));
    ui->PaintBox1->installEventFilter(this);
    size::GET_OBJECTS(this); // the design the main window's scale starts from
}

TFScope::~TFScope() {}

QWidget *TFScope::PaintBox1() const {
    return ui->PaintBox1;
}

void TFScope::repaintSketch() {
    ui->PaintBox1->update();
}

bool TFScope::PaintBox1Paint(scope_view::TCanvas &canvas) {
    return scope_view::paintScope(canvas, ui->PaintBox1->width(), ui->PaintBox1->height(), RA, DE,
                                  LSTM, settings::latitudeText(), settings::viewEq());
}

bool TFScope::eventFilter(QObject *watched, QEvent *e) {
    if (watched == ui->PaintBox1 && e->type() == QEvent::Paint) {
        QPainter painter(ui->PaintBox1);
        scope_view::TPainterCanvas canvas(painter,
                                          ui->PaintBox1->palette().color(QPalette::WindowText));
        PaintBox1Paint(canvas);
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

void TFScope::showEvent(QShowEvent *e) {
    language::SETALL(this);
    if (!e->spontaneous())
        size::RESIZE_WIN(this); // opened at the main window's scale
    QWidget::showEvent(e);
}

void TFScope::resizeEvent(QResizeEvent *e) {
    QWidget::resizeEvent(e);
    ui->PaintBox1->setGeometry(rect()); // the paint box fills the client area
}
