// The fast read-only field of the main window: what it shows is what it was given, drawn in
// its font and colours, redrawn only when the text changes.
#include "windows/readout.h"

#include <QFontMetrics>
#include <QImage>
#include <QSignalSpy>
#include <gtest/gtest.h>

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
