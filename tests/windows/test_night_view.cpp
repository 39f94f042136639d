// The night view: its palette and colour mapping (dim red only, signals apart, text readable),
// and its effect on controls with colours of their own and on pictures, both ways.
#include "frame/colors.h"
#include "qstring_print.h"
#include "windows/night_view.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// Relative luminance and contrast ratio as the usual readability measure defines them.
double relativeLuminance(const QColor &c) {
    const auto lin = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
}
double contrast(const QColor &a, const QColor &b) {
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool dimRed(const QColor &c) {
    return c.green() == 0 && c.blue() == 0 && c.red() <= 208;
}

TEST(NightColours, OnlyDimRedAndEverySignalApart) {
    const QPalette night = colors::NIGHT_PALETTE();
    for (int g = 0; g < QPalette::NColorGroups; ++g)
        for (int r = 0; r < QPalette::NColorRoles; ++r) {
            if (r == QPalette::NoRole)
                continue;
            const QColor c = night.color(QPalette::ColorGroup(g), QPalette::ColorRole(r));
            EXPECT_TRUE(dimRed(c)) << g << " " << r << " " << c.name().toStdString();
        }
    // Text reads on every background of the palette. Red light alone reaches a ratio of 3.7 at
    // most (the brightest red on black); 2.5 is what the signals below keep as well.
    for (auto [text, back] : {std::pair{QPalette::Text, QPalette::Base},
                              {QPalette::WindowText, QPalette::Window},
                              {QPalette::ButtonText, QPalette::Button}})
        EXPECT_GE(contrast(night.color(text), night.color(back)), 2.5) << text;

    // Day colours of the console: backgrounds go dark, signals keep apart from each other and
    // from the field background, and the text on each stays readable.
    const QColor white(255, 255, 255), grey(240, 240, 240);
    const QColor warn = colors::COLOR(0x000000FF), lock = colors::COLOR(0x0000FF00),
                 flip = colors::COLOR(0x0000FFFF);
    EXPECT_LE(colors::NIGHT_FILL(white).red(), 8);
    EXPECT_LE(colors::NIGHT_FILL(grey).red(), 8);
    QList<int> levels = {night.color(QPalette::Base).red()};
    for (const QColor &signal : {warn, lock, flip}) {
        const QColor fill = colors::NIGHT_FILL(signal);
        EXPECT_TRUE(dimRed(fill)) << signal.name().toStdString();
        EXPECT_GE(contrast(colors::INK_ON(fill), fill), 2.5) << signal.name().toStdString();
        for (int other : levels)
            EXPECT_GE(std::abs(fill.red() - other), 24) << signal.name().toStdString();
        levels << fill.red();
    }
    // The most urgent signal is the brightest.
    EXPECT_GT(colors::NIGHT_FILL(warn).red(), colors::NIGHT_FILL(flip).red());
    EXPECT_GT(colors::NIGHT_FILL(flip).red(), colors::NIGHT_FILL(lock).red());

    // Black lines become the text red, greys dimmer; nothing is white.
    EXPECT_EQ(colors::NIGHT_INK(Qt::black), QColor(192, 0, 0));
    EXPECT_LT(colors::NIGHT_INK(QColor(150, 150, 150)).red(), 150);
    EXPECT_TRUE(dimRed(colors::NIGHT_INK(Qt::white)));

    QImage picture(2, 1, QImage::Format_ARGB32);
    picture.setPixel(0, 0, qRgba(255, 255, 255, 0));
    picture.setPixel(1, 0, qRgb(0, 200, 0));
    const QImage dark = colors::NIGHT_IMAGE(picture);
    EXPECT_EQ(qAlpha(dark.pixel(0, 0)), 0);
    EXPECT_TRUE(dimRed(QColor::fromRgb(dark.pixel(1, 0))));
}

// A field coloured as the main window colours its fields, and a lamp picture.
class NightView : public ::testing::Test {
protected:
    void SetUp() override {
        dayBase = QApplication::palette().color(QPalette::Base);
        QPixmap lamp(4, 4);
        lamp.fill(QColor(0, 200, 0));
        picture.setPixmap(lamp);
    }
    void TearDown() override { night_view::SET_NIGHT_VIEW(false); }

    static void fill(QWidget *w, const QColor &colour) {
        QPalette p = w->palette();
        p.setColor(w->backgroundRole(), colour);
        w->setPalette(p);
    }
    QColor base() const { return field.palette().color(QPalette::Base); }
    QColor text() const { return field.palette().color(QPalette::Text); }

    QColor dayBase;
    QLineEdit field;
    QLabel picture;
};

TEST_F(NightView, ControlColoursFollowBothWays) {
    const QColor lock(0, 255, 0), warn(255, 0, 0);
    const QColor dayText = text();
    fill(&field, lock);
    const qint64 dayLamp = picture.pixmap().cacheKey();

    night_view::SET_NIGHT_VIEW(true);
    EXPECT_TRUE(colors::NIGHT_VIEW);
    EXPECT_EQ(base(), colors::NIGHT_FILL(lock));
    EXPECT_EQ(text(), colors::INK_ON(base()));
    EXPECT_TRUE(dimRed(QApplication::palette().color(QPalette::Window)));
    EXPECT_TRUE(dimRed(picture.pixmap().toImage().pixelColor(1, 1)));

    // Colours set while the night view is on are shown at night too: a signal, and a colour
    // taken from the (night) palette, which stands for the day palette's colour.
    fill(&field, warn);
    EXPECT_EQ(base(), colors::NIGHT_FILL(warn));
    fill(&field, QApplication::palette().color(QPalette::Base));
    EXPECT_EQ(base(), QApplication::palette().color(QPalette::Base));
    fill(&field, lock);
    night_view::SET_NIGHT_VIEW(true); // no change: nothing mapped twice
    EXPECT_EQ(base(), colors::NIGHT_FILL(lock));

    night_view::SET_NIGHT_VIEW(false);
    EXPECT_FALSE(colors::NIGHT_VIEW);
    EXPECT_EQ(base(), lock);
    EXPECT_EQ(text(), dayText);
    EXPECT_EQ(picture.pixmap().cacheKey(), dayLamp);

    // The palette colour set at night comes back as the day palette's.
    night_view::SET_NIGHT_VIEW(true);
    fill(&field, QApplication::palette().color(QPalette::Base));
    night_view::SET_NIGHT_VIEW(false);
    EXPECT_EQ(base(), dayBase);
}

} // namespace
