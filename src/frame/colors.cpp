#include "colors.h"

#include <QGuiApplication>

#include <algorithm>
#include <cmath>

namespace colors {

bool NIGHT_VIEW = false;

QColor color(quint32 value) {
    if (value & 0x80000000u) {
        const QPalette palette = QGuiApplication::palette();
        switch (value & 0xFFu) {
        case 0x05:
            return palette.color(QPalette::Base);
        case 0x0F:
            return palette.color(QPalette::Button);
        default:
            return palette.color(QPalette::Window);
        }
    }
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

namespace {

// Levels of the red channel, 0..255. Red light alone reaches a contrast of 5.25 : 1 at most
// (full red on black); a figure needs 4.5 : 1, which takes red 236 or more on black and a
// background of red 52 or less behind the full red. So the texts are near the top, the fields
// and windows behind them near black, and the signal fills either that dark (bright text) or
// nearly full (black text).
constexpr int TEXT_RED = 250;        // ordinary text
constexpr int BRIGHT_RED = 255;      // the brightest anything gets
constexpr int DISABLED_RED = 128;    // text of a control that cannot be used
constexpr int ALARM_FILL = 240;      // red signals: warnings, an invalid field (black text)
constexpr int CAUTION_FILL = 52;     // orange and yellow signals: the flip range
constexpr int STATE_FILL = 28;       // other signals: the lock on target
constexpr int DARK_FILL_SPAN = 20;   // background fills: 0 (white) .. DARK_FILL_SPAN (black)
constexpr int INK_BASE = 240;        // the dimmest ink that a figure may have (white)
constexpr int INK_SPAN = 15;         // grey inks: INK_BASE .. INK_BASE + INK_SPAN (black)
constexpr int IMAGE_RED = 176;       // the brightest picture pixel
constexpr int BLACK_TEXT_FROM = 144; // fills this bright or brighter take black text
// Half the width of the hue band counted as red, and the end of the yellow band, degrees.
constexpr int RED_HUE = 25;
constexpr int YELLOW_HUE = 90;

QColor red(int level) {
    return QColor(std::clamp(level, 0, 255), 0, 0);
}

double luminance(const QColor &c) {
    return qGray(c.rgb()) / 255.0;
}

// Degrees from pure red around the colour circle, 0..180.
int hueFromRed(const QColor &c) {
    const int hue = c.hsvHue();
    return hue < 0 ? 0 : std::min(hue, 360 - hue);
}

// A grey, white or black: hardly any colour of its own.
bool neutral(const QColor &c) {
    const int high = std::max({c.red(), c.green(), c.blue()});
    const int low = std::min({c.red(), c.green(), c.blue()});
    return high - low < 48;
}

// Light emitted by one sRGB channel (0..1), linear.
double linear(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double relativeLuminance(const QColor &c) {
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

// Contrast ratio of two luminances, 1 (none) to 21 (black on white).
double contrast(double a, double b) {
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

} // namespace

QPalette nightPalette() {
    QPalette p;
    const auto set = [&p](QPalette::ColorRole role, int level, int disabled) {
        p.setColor(role, red(level));
        p.setColor(QPalette::Disabled, role, red(disabled));
    };
    // Backgrounds: a text on each reads at 4.5 : 1 or better.
    set(QPalette::Window, 0, 0);
    set(QPalette::Base, 4, 4);
    set(QPalette::AlternateBase, 14, 8);
    set(QPalette::ToolTipBase, 8, 8);
    set(QPalette::Button, 30, 16);
    set(QPalette::Highlight, 46, 34);
    // Bevels and lines, not behind text.
    set(QPalette::Light, 72, 40);
    set(QPalette::Midlight, 52, 30);
    set(QPalette::Mid, 36, 22);
    set(QPalette::Dark, 20, 14);
    set(QPalette::Shadow, 2, 2);
    // Texts, each level its own.
    set(QPalette::WindowText, TEXT_RED, DISABLED_RED);
    set(QPalette::ToolTipText, TEXT_RED - 2, DISABLED_RED - 2);
    set(QPalette::PlaceholderText, 160, 96);
    set(QPalette::Text, TEXT_RED + 2, DISABLED_RED + 2);
    set(QPalette::ButtonText, TEXT_RED + 4, DISABLED_RED + 4);
    set(QPalette::BrightText, BRIGHT_RED, DISABLED_RED + 6);
    set(QPalette::HighlightedText, TEXT_RED + 3, DISABLED_RED + 8);
    set(QPalette::Link, 244, 110);
    set(QPalette::LinkVisited, 240, 100);
    return p;
}

QColor belowHorizonInk() {
    return NIGHT_VIEW ? red(DISABLED_RED + 2) : QColor(Qt::gray);
}

QColor nightFill(const QColor &day) {
    if (neutral(day))
        return red(int(std::lround((1 - luminance(day)) * DARK_FILL_SPAN)));
    // Signals keep their urgency: red the brightest, yellow between, the others dark.
    const int fromRed = hueFromRed(day);
    if (fromRed <= RED_HUE)
        return red(ALARM_FILL);
    return red(fromRed <= YELLOW_HUE ? CAUTION_FILL : STATE_FILL);
}

QColor nightInk(const QColor &day) {
    const double lum = luminance(day);
    if (neutral(day))
        return red(INK_BASE + int(std::lround((1 - lum) * INK_SPAN)));
    return red(INK_BASE + int(std::lround(lum * INK_SPAN)));
}

QColor inkOn(const QColor &nightFill) {
    return nightFill.red() >= BLACK_TEXT_FROM ? QColor(0, 0, 0) : red(BRIGHT_RED);
}

QImage nightImage(const QImage &day) {
    QImage image = day.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Half luminance, half brightness of the strongest channel: a lit lamp stays brighter
            // than a dark one, and a red button apart from a yellow disc.
            const QColor c = QColor::fromRgb(line[x]);
            const double level = (luminance(c) + c.valueF()) / 2;
            line[x] = qRgba(int(std::lround(level * IMAGE_RED)), 0, 0, qAlpha(line[x]));
        }
    }
    return image;
}

QColor shownInk(const QColor &day) {
    return NIGHT_VIEW ? nightInk(day) : day;
}

double contrastRatio(const QColor &a, const QColor &b) {
    return contrast(relativeLuminance(a), relativeLuminance(b));
}

QColor contrastText(const QColor &BACKGROUND) {
    const QColor black(0, 0, 0);
    const QColor offWhite(245, 245, 245);
    const double bg = relativeLuminance(BACKGROUND);
    return contrast(bg, relativeLuminance(black)) >= contrast(bg, relativeLuminance(offWhite))
               ? black
               : offWhite;
}

} // namespace colors
