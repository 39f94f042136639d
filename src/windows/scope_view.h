#pragma once
// The telescope orientation view: a perspective sketch of the mount with a ground cross, a
// vertical axis, an arm and a tube pointing where the telescope points. The main window writes
// RA, DE and LSTM on every position report and repaints the paint box.
//
// The sketch is drawn through TCanvas so that tests can record the drawing calls.
#include <QColor>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class FScope;
}

namespace scope_view {

// Rotation of the sketch around the vertical axis, in half turns.
constexpr double OFFSET = 0.69;

// The canvas operations the sketch uses.
class TCanvas {
public:
    virtual ~TCanvas() = default;
    virtual void penWidth(int width) = 0;
    virtual void penColor(const QColor &colour) = 0;
    virtual void LINE(QPoint from, QPoint to) = 0;
    virtual void TEXT(QPoint topLeft, const QString &text) = 0;
};

// Rounds to the nearest integer, halves to even; not-a-number gives 0 and values beyond the
// int range give its nearest end.
int rnd(double x);

// Tube direction in half turns. Equatorial: from RA alone (HROT) and DE (VROT). Horizontal:
// from azimuth (north 1, east 0.5, south 0, west -0.5) and altitude.
void eqRotation(double RA, double DE, double &HROT, double &VROT);
void horRotation(double AZ, double ALT, double &HROT, double &VROT);

// Draws the sketch for a paint box of WIDTH x HEIGHT pixels in painter's order. Its size
// follows the width; in the equatorial mode, centred at half the height, it follows the half
// height where that is smaller, so the tube stays inside the paint box at every angle.
void drawSketch(TCanvas &canvas, int WIDTH, int HEIGHT, double HROT, double VROT, bool EQUATORIAL);

// The whole paint: latitude text (degrees form) and mode as the parameters give them. A
// malformed latitude, one beyond +-90 degrees, a position out of range (declination beyond
// +-180 degrees, right ascension or sidereal time beyond one circle either way) and a value
// that is not a finite number draw nothing and return false.
bool paintScope(TCanvas &canvas, int WIDTH, int HEIGHT, double RA, double DE, double LSTM,
                const QString &LAT, bool VIEW_EQ);

} // namespace scope_view

class TFScope : public QWidget {
    Q_OBJECT
public:
    explicit TFScope(QWidget *parent = nullptr);
    ~TFScope() override;

    double RA = 0;   // right ascension, arcseconds of angle
    double DE = 0;   // declination, arcseconds
    double LSTM = 0; // local sidereal time, arcseconds of angle

    // The paint box: fills the client area.
    QWidget *PaintBox1() const;
    // Asks the paint box to repaint (after new values).
    void repaintSketch();

    // The paint handler's drawing onto any canvas, with the parameters Lat and View_Eq read
    // now. False when Lat is malformed (nothing drawn).
    bool PaintBox1Paint(scope_view::TCanvas &canvas);

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    // The title in the operator's language from the first showing.
    void showEvent(QShowEvent *e) override;

private:
    std::unique_ptr<Ui::FScope> ui;
};
