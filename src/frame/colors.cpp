#include "colors.h"

#include <QGuiApplication>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace colors {

QColor COLOR(quint32 value) {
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

// Light emitted by one sRGB channel (0..1), linear.
double linear(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double luminance(const QColor &c) {
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

// Contrast ratio of two luminances, 1 (none) to 21 (black on white).
double contrast(double a, double b) {
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

} // namespace

QColor CONTRAST_TEXT(const QColor &BACKGROUND) {
    const QColor black(0, 0, 0);
    const QColor offWhite(245, 245, 245);
    const double bg = luminance(BACKGROUND);
    return contrast(bg, luminance(black)) >= contrast(bg, luminance(offWhite)) ? black : offWhite;
}

} // namespace colors
