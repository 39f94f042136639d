// The fast read-only field of the main window: what it shows is what it was given, drawn in
// its font and colours, redrawn only when the text changes. And the main window's fields that
// show states and messages: every text they can show is seen whole, in each shipped language and
// at small and large window scales.
#include "frame/language.h"
#include "frame/params.h"
#include "main/application.h"
#include "main/telescope.h"
#include "windows/readout.h"

#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The columns of the text area that hold ink of the given colour (its text), left to right.
QList<int> inkColumns(Readout &field, const QColor &ink) {
    const QImage image = field.grab().toImage();
    QList<int> columns;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 4; y < image.height() - 4; ++y)
            if (qAbs(image.pixelColor(x, y).red() - ink.red()) < 60 &&
                qAbs(image.pixelColor(x, y).blue() - ink.blue()) < 60 &&
                image.pixelColor(x, y) != field.palette().color(QPalette::Base)) {
                columns << x;
                break;
            }
    return columns;
}

} // namespace

TEST(Readout, ShowsItsTextInItsFontAndColoursAndSignalsOnlyChanges) {
    Readout field;
    field.resize(300, 40);
    QPalette palette = field.palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Active, QPalette::Text, Qt::red);
    palette.setColor(QPalette::Inactive, QPalette::Text, Qt::red);
    palette.setColor(QPalette::Disabled, QPalette::Text, Qt::blue);
    field.setPalette(palette);
    QSignalSpy changes(&field, &Readout::textChanged);

    EXPECT_TRUE(inkColumns(field, Qt::red).isEmpty());
    field.setText(QStringLiteral("12h00m00.0s"));
    field.setText(QStringLiteral("12h00m00.0s"));
    EXPECT_EQ(field.text(), QStringLiteral("12h00m00.0s"));
    EXPECT_EQ(changes.count(), 1);
    const QList<int> small = inkColumns(field, Qt::red);
    ASSERT_FALSE(small.isEmpty());

    // A larger font is taken at once: the same text reaches further right.
    QFont font = field.font();
    font.setPixelSize(24);
    field.setFont(font);
    const QList<int> large = inkColumns(field, Qt::red);
    ASSERT_FALSE(large.isEmpty());
    EXPECT_GT(large.last(), small.last());
    // Placed by the new font's advances: the ink spans the text's width in that font.
    const int width = QFontMetrics(font).horizontalAdvance(field.text());
    EXPECT_NEAR(large.last() - large.first(), width, 6);

    // Disabled: the text in the disabled colour, nothing in the active one.
    field.setEnabled(false);
    EXPECT_TRUE(inkColumns(field, Qt::red).isEmpty());
    EXPECT_FALSE(inkColumns(field, Qt::blue).isEmpty());

    // A new text replaces the old one whole.
    field.setEnabled(true);
    field.setText(QStringLiteral("1h"));
    EXPECT_LT(inkColumns(field, Qt::red).last(), large.last());
}

// The main window's state field is 160 pixels wide with a 24-pixel font; "EMERGENCY STOP" and
// "Keine Steuerung" are wider than that. Too wide a text is seen whole and smaller: its ink
// keeps clear of the field's edge and spans the same share of the text as it does unscaled.
TEST(Readout, ATextWiderThanTheFieldIsDrawnWholeAndSmaller) {
    QPalette palette;
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::red);
    QFont font;
    font.setPixelSize(24);
    const auto field = [&](int width, const QString &text) {
        auto made = std::make_unique<Readout>();
        made->setPalette(palette);
        made->setFont(font);
        made->resize(width, 40);
        made->setText(text);
        return made;
    };
    for (const QString &text : {QStringLiteral("EMERGENCY STOP"), QStringLiteral("Keine Steuerung"),
                                QStringLiteral("Not responding")}) {
        SCOPED_TRACE(text.toStdString());
        const auto wide = field(1000, text);
        const QList<int> whole = inkColumns(*wide, Qt::red);
        const auto narrow = field(160, text);
        const QList<int> seen = inkColumns(*narrow, Qt::red);
        ASSERT_FALSE(whole.isEmpty());
        ASSERT_FALSE(seen.isEmpty());
        ASSERT_GT(whole.last() - whole.first(), 160) << "the text fits anyway";
        // Clear of the edge: the frame (2 px) and the margin stay free of ink.
        EXPECT_LT(seen.last(), 160 - 4);
        // The whole text, scaled: as many ink runs (letters and the blank between words) as
        // in the unscaled text, give or take a pair of letters that touch when small.
        const auto runs = [](const QList<int> &columns) {
            int n = 1;
            for (qsizetype i = 1; i < columns.size(); ++i)
                n += columns[i] > columns[i - 1] + 1 ? 1 : 0;
            return n;
        };
        EXPECT_NEAR(runs(seen), runs(whole), 2);
        EXPECT_GT(seen.last() - seen.first(), 160 * 8 / 10); // smaller, not tiny
    }
    // A text that fits is drawn at its size, from the left.
    const auto fits = field(160, QStringLiteral("Stop"));
    const auto roomy = field(1000, QStringLiteral("Stop"));
    EXPECT_EQ(inkColumns(*fits, Qt::red), inkColumns(*roomy, Qt::red));
}

namespace {

// The columns inside the field's frame (4 pixels) that hold ink: pixels much darker than the
// field's background, as dark text on a light field is.
QList<int> darkColumns(QWidget &field) {
    const QImage image = field.grab().toImage();
    const int background = qGray(image.pixel(image.width() / 2, 3));
    QList<int> columns;
    for (int x = 4; x < image.width() - 4; ++x)
        for (int y = 4; y < image.height() - 4; ++y)
            if (qGray(image.pixel(x, y)) < background - 80) {
                columns << x;
                break;
            }
    return columns;
}

// The field shows TEXT whole: ink inside it and short of its right end, where a text cut by the
// field has a letter sliced (a text drawn smaller to fit ends a few pixels before it).
void expectWhole(QWidget &field, const QString &text) {
    const QList<int> seen = darkColumns(field);
    ASSERT_FALSE(seen.isEmpty()) << text.toStdString();
    EXPECT_LE(seen.last(), field.width() - 6) << text.toStdString();
}

} // namespace

TEST(MainWindowFields, EveryStateAndMessageIsSeenWholeInEachLanguageAndScale) {
    params::clearParams();
    params::INIT_PARAM();
    params::SET_PARAM("Window_Scale", "Yes");
    const std::unique_ptr<TApp_Windows> windows = createWindows();
    params::SET_PARAM("LX200_Server", "Off"); // no server on the shipped port
    TMain_View *view = windows->Main_View.get();
    view->show();
    const QSize design = view->size();
    for (const char *file : {"mountrix_remote.lng", "mountrix_remote.de.lng"}) {
        language::OBJECT_LIST =
            language::READ_LANGUAGE(QStringLiteral(MR_SOURCE_DIR "/data/") + file);
        view->SETLANGUAGE();
        QStringList states(view->texts().VIEW_STATUS.begin(), view->texts().VIEW_STATUS.end());
        states << view->texts().notConnectedMsg << view->texts().notRespondingMsg;
        states.removeAll(QString());
        const QStringList messages = {
            view->texts().HORIZON_MSG,      view->texts().SUN_MSG,
            view->texts().FLIP_PASSED_MSG,  view->texts().RANGE_MSG,
            view->texts().noControllerMsg,  view->texts().parkedHintMsg,
            view->texts().emergencyHintMsg, view->texts().refusedMsg.arg("below the horizon")};
        for (const double scale : {0.6, 1.0, 1.8}) {
            SCOPED_TRACE(std::string(file) + " at " + std::to_string(scale));
            view->resize((QSizeF(design) * scale).toSize());
            QCoreApplication::processEvents();
            for (const QString &state : std::as_const(states)) {
                view->Control_Status()->setText(state);
                expectWhole(*view->Control_Status(), state);
            }
            for (const QString &message : messages) {
                view->L_Object()->setText(message);
                expectWhole(*view->L_Object(), message);
            }
            // The target fields take the longest position texts whole.
            for (QLineEdit *target : {view->GoTo_RA(), view->GoTo_Dec()})
                for (const char *longest : {"23h59m59.9s", "-89d59'59.9\""})
                    EXPECT_LE(target->fontMetrics().horizontalAdvance(longest),
                              target->contentsRect().width() - 8)
                        << longest;
        }
    }
    language::OBJECT_LIST.clear();
}
