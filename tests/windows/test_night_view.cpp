// The night view: its palette and colour mapping (dim red only, signals apart, text readable),
// and its effect on controls with colours of their own and on pictures, both ways.
#include "../main/main_view_fixture.h"
#include "frame/colors.h"
#include "frame/language.h"
#include "frame/size.h"
#include "qstring_print.h"
#include "windows/night_view.h"
#include "windows/readout.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace {

double contrast(const QColor &a, const QColor &b) {
    return colors::contrastRatio(a, b);
}

// Red light only: no green or blue.
bool dimRed(const QColor &c) {
    return c.green() == 0 && c.blue() == 0;
}

TEST(NightColours, OnlyDimRedAndEverySignalApart) {
    const QPalette night = colors::nightPalette();
    for (int g = 0; g < QPalette::NColorGroups; ++g)
        for (int r = 0; r < QPalette::NColorRoles; ++r) {
            if (r == QPalette::NoRole)
                continue;
            const QColor c = night.color(QPalette::ColorGroup(g), QPalette::ColorRole(r));
            EXPECT_TRUE(dimRed(c)) << g << " " << r << " " << c.name().toStdString();
        }
    // Text reads on every background of the palette at 4.5 : 1 (red light alone gives 5.25 at
    // most, full red on black), and so does the text on each signal below.
    for (auto [text, back] : {std::pair{QPalette::Text, QPalette::Base},
                              {QPalette::WindowText, QPalette::Window},
                              {QPalette::ButtonText, QPalette::Button},
                              {QPalette::HighlightedText, QPalette::Highlight},
                              {QPalette::ToolTipText, QPalette::ToolTipBase}})
        EXPECT_GE(contrast(night.color(text), night.color(back)), 4.5) << text;

    // Day colours of the console: backgrounds go dark, signals keep apart from each other and
    // from the field background, and the text on each stays readable.
    const QColor white(255, 255, 255), grey(240, 240, 240);
    const QColor warn = colors::color(0x000000FF), lock = colors::color(0x0000FF00),
                 flip = colors::color(0x0000FFFF);
    EXPECT_LE(colors::nightFill(white).red(), 8);
    EXPECT_LE(colors::nightFill(grey).red(), 8);
    QList<int> levels = {night.color(QPalette::Base).red()};
    for (const QColor &signal : {warn, lock, flip}) {
        const QColor fill = colors::nightFill(signal);
        EXPECT_TRUE(dimRed(fill)) << signal.name().toStdString();
        EXPECT_GE(contrast(colors::inkOn(fill), fill), 4.5) << signal.name().toStdString();
        for (int other : levels)
            EXPECT_GE(std::abs(fill.red() - other), 24) << signal.name().toStdString();
        levels << fill.red();
    }
    // The most urgent signal is the brightest.
    EXPECT_GT(colors::nightFill(warn).red(), colors::nightFill(flip).red());
    EXPECT_GT(colors::nightFill(flip).red(), colors::nightFill(lock).red());

    // Black lines become the brightest red, greys a little dimmer, each readable on the
    // darkest fills; nothing is white.
    EXPECT_EQ(colors::nightInk(Qt::black), QColor(255, 0, 0));
    for (const QColor &ink : {QColor(Qt::black), QColor(127, 127, 127), QColor(Qt::white)}) {
        const QColor night = colors::nightInk(ink);
        EXPECT_TRUE(dimRed(night)) << ink.name().toStdString();
        EXPECT_GE(contrast(night, colors::nightFill(Qt::black)), 4.5) << ink.name().toStdString();
    }
    EXPECT_LT(colors::nightInk(QColor(127, 127, 127)).red(), colors::nightInk(Qt::black).red());

    QImage picture(2, 1, QImage::Format_ARGB32);
    picture.setPixel(0, 0, qRgba(255, 255, 255, 0));
    picture.setPixel(1, 0, qRgb(0, 200, 0));
    const QImage dark = colors::nightImage(picture);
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
    void TearDown() override { night_view::setNightView(false); }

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

    night_view::setNightView(true);
    EXPECT_TRUE(colors::NIGHT_VIEW);
    EXPECT_EQ(base(), colors::nightFill(lock));
    EXPECT_EQ(text(), colors::inkOn(base()));
    EXPECT_TRUE(dimRed(QApplication::palette().color(QPalette::Window)));
    EXPECT_TRUE(dimRed(picture.pixmap().toImage().pixelColor(1, 1)));

    // Colours set while the night view is on are shown at night too: a signal, and a colour
    // taken from the (night) palette, which stands for the day palette's colour.
    fill(&field, warn);
    EXPECT_EQ(base(), colors::nightFill(warn));
    fill(&field, QApplication::palette().color(QPalette::Base));
    EXPECT_EQ(base(), QApplication::palette().color(QPalette::Base));
    fill(&field, lock);
    night_view::setNightView(true); // no change: nothing mapped twice
    EXPECT_EQ(base(), colors::nightFill(lock));

    night_view::setNightView(false);
    EXPECT_FALSE(colors::NIGHT_VIEW);
    EXPECT_EQ(base(), lock);
    EXPECT_EQ(text(), dayText);
    EXPECT_EQ(picture.pixmap().cacheKey(), dayLamp);

    // The palette colour set at night comes back as the day palette's.
    night_view::setNightView(true);
    fill(&field, QApplication::palette().color(QPalette::Base));
    night_view::setNightView(false);
    EXPECT_EQ(base(), dayBase);
}

// The real main window, grabbed offscreen as the operator sees it, with figures in every
// field the operator reads at night.
class NightMainWindow : public MainViewTest {
protected:
    void SetUp() override {
        // The main window's scale and its records are the program's: given back after.
        formList = size::FORM_LIST;
        scale = {size::WIN_SCALE, size::WIN_RESIZE};
        MainViewTest::SetUp();
        view->resize(view->sizeHint().expandedTo(QSize(700, 400)));
        view->show();
        view->tele_RA()->setText("05h35m17.3s");
        view->tele_dec()->setText("-05\u00B023'28\"");
        view->LocalMainSiderialTime()->setText("21:14:07");
        view->GoTo_RA()->setText("05h35m17.3s");
        field("GoTo_Dec")->setText("-05\u00B023'28\"");
        view->model()->setObjectLineText("M 42 Orion Nebula");
        QTest::qWait(20);
    }
    void TearDown() override {
        night_view::setNightView(false);
        windows.reset();
        size::FORM_LIST = formList;
        std::tie(size::WIN_SCALE, size::WIN_RESIZE) = scale;
        language::OBJECT_LIST.clear();
    }
    std::vector<size::win_list> formList;
    std::pair<bool, double> scale;
    QLineEdit *field(const char *name) { return view->findChild<QLineEdit *>(name); }

    // The figures as drawn: each one's background (the commonest colour inside its text area)
    // and its ink (the pixel there that stands out most from it).
    struct Drawn {
        QColor ink, back;
        int inkPixels = 0;
    };
    Drawn drawn(const QImage &window, QWidget *w) const {
        const int inset = 3;
        const QRect area = QRect(w->mapTo(view, QPoint(0, 0)), w->size())
                               .adjusted(inset, inset, -inset, -inset)
                               .intersected(window.rect());
        std::map<QRgb, int> counts;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                ++counts[window.pixel(x, y) | 0xFF000000u];
        Drawn d;
        d.back = QColor::fromRgb(std::max_element(counts.begin(), counts.end(), [](auto a, auto b) {
                                     return a.second < b.second;
                                 })->first);
        double best = 0;
        for (const auto &[rgb, n] : counts) {
            const double ratio = contrast(QColor::fromRgb(rgb), d.back);
            if (ratio > 1.5)
                d.inkPixels += n;
            if (ratio > best) {
                best = ratio;
                d.ink = QColor::fromRgb(rgb);
            }
        }
        return d;
    }
    QList<std::pair<const char *, QWidget *>> figures() {
        return {{"telescope RA", view->tele_RA()},
                {"telescope Dec", view->tele_dec()},
                {"sidereal time", view->LocalMainSiderialTime()},
                {"state", view->Control_Status()},
                {"target RA", view->GoTo_RA()},
                {"target Dec", field("GoTo_Dec")},
                {"object", view->L_Object()}};
    }
};

// At the design size and enlarged (Window_Scale), where the fonts and fields grow.
class NightFigures : public NightMainWindow, public ::testing::WithParamInterface<double> {};

TEST_P(NightFigures, ReadAtNight) {
    if (GetParam() != 1.0) {
        params::SET_PARAM("Window_Scale", "Yes");
        const size::win_obj design = size::GET_CTRL("Main_view", "Main_view");
        const int menu = view->height() - view->centralWidget()->height();
        const QSize client(int(GetParam() * design.WIDTH), int(GetParam() * design.HEIGHT));
        view->resize(client.width(), client.height() + menu);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return view->centralWidget()->width() == client.width(); }));
        ASSERT_NEAR(size::WIN_RESIZE, GetParam(), 0.01);
    }
    night_view::setNightView(true);
    // A position come in at night: the fields' colours are set again while it is on.
    view->showPositionState();
    view->showObjectLine();
    // Without the text cursor, which Qt draws inverted over the field.
    if (QWidget *focus = QApplication::focusWidget())
        focus->clearFocus();
    QTest::qWait(20);
    const QImage window = view->grab().toImage();
    for (const auto &[name, w] : figures()) {
        const Drawn d = drawn(window, w);
        EXPECT_GT(d.inkPixels, 20) << name << ": no text drawn";
        EXPECT_GE(contrast(d.ink, d.back), 4.5)
            << name << ": " << d.ink.name().toStdString() << " on " << d.back.name().toStdString();
        EXPECT_TRUE(dimRed(d.ink) && dimRed(d.back))
            << name << ": " << d.ink.name().toStdString() << " on " << d.back.name().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, NightFigures, ::testing::Values(1.0, 1.8));

// Every colour a control has (all groups and roles), every text and every picture, by name.
QMap<QString, QString> dayState(QWidget *root) {
    QMap<QString, QString> out;
    QList<QWidget *> all = root->findChildren<QWidget *>();
    all.prepend(root);
    for (QWidget *w : all) {
        const QString name = w->objectName() + "@" + QString::number(quintptr(w), 16);
        QString colours;
        const QPalette p = w->palette();
        for (auto g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            for (int r = 0; r < QPalette::NColorRoles; ++r)
                colours += p.color(g, QPalette::ColorRole(r)).name() + ' ';
        out[name + " colours"] = colours;
        if (auto *label = qobject_cast<QLabel *>(w))
            out[name + " label"] =
                label->text() + " " + QString::number(label->pixmap().cacheKey());
        if (auto *edit = qobject_cast<QLineEdit *>(w))
            out[name + " edit"] = edit->text();
        if (auto *readout = qobject_cast<Readout *>(w))
            out[name + " readout"] = readout->text();
    }
    return out;
}

TEST_F(NightMainWindow, DayAfterNightIsTheDayBefore) {
    // The fields as a connected window shows them: the position's fill, a warning on the
    // target field.
    view->showPositionState();
    telescope::setBackground(view->GoTo_RA(), colors::CL_RED);
    view->showObjectLine();
    QTest::qWait(20);
    const QMap<QString, QString> before = dayState(view);
    const QImage picture = view->grab().toImage();

    // Switched from the menu, as the operator does.
    QAction *entry = view->findChild<QAction *>("NightView1");
    entry->trigger();
    ASSERT_TRUE(colors::NIGHT_VIEW);
    // At night the window sets its colours again, as each new position and text does.
    view->showPositionState();
    telescope::setBackground(view->GoTo_RA(), colors::CL_RED);
    view->showObjectLine();
    entry->trigger();
    ASSERT_FALSE(colors::NIGHT_VIEW);
    QTest::qWait(20);

    const QMap<QString, QString> after = dayState(view);
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        EXPECT_EQ(after.value(it.key()).toStdString(), it.value().toStdString())
            << it.key().toStdString();
    EXPECT_EQ(view->L_Object()->text(), "M 42 Orion Nebula");
    EXPECT_TRUE(view->grab().toImage() == picture);
}

// The lamps at night are all red: lit and dark, link and flip, each has an outline of its own
// (compared by where the picture is opaque, whatever its colour).
TEST_F(NightMainWindow, LampsApartByShape) {
    night_view::setNightView(true);
    const char *names[] = {"conn_led_off", "conn_led_on", "data_led_off", "data_led_on"};
    QList<QImage> masks;
    for (const char *name : names) {
        const QImage picture = view->findChild<QLabel *>(name)->pixmap().toImage();
        ASSERT_FALSE(picture.isNull()) << name;
        EXPECT_TRUE(dimRed(picture.pixelColor(10, 10))) << name;
        masks << picture.createAlphaMask();
    }
    for (int a = 0; a < masks.size(); ++a)
        for (int b = a + 1; b < masks.size(); ++b)
            EXPECT_NE(masks[a], masks[b]) << names[a] << " " << names[b];
}

} // namespace
