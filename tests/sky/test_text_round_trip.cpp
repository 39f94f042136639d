// The console's own text forms survive every hop: text -> angle -> text, the Enter tidy-up, and
// the controller's wire both ways (go-to out, the target echoed back in an alert), for every
// tenth of a second of whole hours and every tenth of an arcsecond of whole degrees.
#include "links/ctrl_protocol.h"
#include "sky/convert.h"
#include "sky/target_text.h"

#include "qstring_print.h"

#include <gtest/gtest.h>

namespace cp = ctrl_protocol;

namespace {

// One text of a form with the angle it stands for, computed exactly from whole tenths.
struct FormCase {
    QString text;
    double angle; // arcseconds
};

// "  5h35m17.3s": hours below 10 padded with two blanks. A tenth of a second of time is 1.5
// arcseconds, exact in a double.
FormCase hoursCase(int hour, int tenth) {
    const QString lead = (hour < 10 ? QStringLiteral("  ") : QString()) + QString::number(hour);
    const QString text =
        lead + QString::asprintf("h%02dm%02d.%ds", tenth / 600, tenth / 10 % 60, tenth % 10);
    return {text, (hour * 36000.0 + tenth) * 1.5};
}

// "    -5d23'28.0\"": sign (blank or minus) and degrees justified to 4, two blanks for every
// missing position.
FormCase degreesCase(bool negative, int degree, int tenth) {
    QString lead = (negative ? QStringLiteral("-") : QStringLiteral(" ")) + QString::number(degree);
    for (qsizetype missing = 4 - lead.size(); missing > 0; --missing)
        lead.prepend(QStringLiteral("  "));
    const QString text =
        lead + QString::asprintf("d%02d'%02d.%d\"", tenth / 600, tenth / 10 % 60, tenth % 10);
    return {text, (negative ? -1 : 1) * (degree * 36000.0 + tenth) / 10.0};
}

// The go-to bytes the console sends for ANGLE and what the console reads back when the
// controller reports that target in an alert (the same eight bytes).
cp::TAlert echoed(double ra, double dec) {
    const QByteArray sent = cp::encodeGoto(ra, dec);
    QByteArray alert = cp::encodeAlert(cp::MSG_GOTO, 0);
    alert.replace(12, 8, sent.mid(12, 8));
    return cp::decodeCtrl(alert).alert;
}

// Counts the cases that fail and reports the first few of them.
class Mismatches {
public:
    void check(bool ok, const QString &what) {
        if (!ok && ++count <= 5)
            ADD_FAILURE() << what.toStdString();
    }
    int count = 0;
};

// Every hop of one text of the hours form (RA) or of the degrees form: parsed and formatted
// again, tidied by Enter, read from the target field and sent, reported back and shown in the
// target field.
void checkHops(Mismatches &bad, const FormCase &c, bool ra) {
    const double angle = ra ? convert::HOURTOREAL(c.text) : convert::DEGTOREAL(c.text);
    bad.check((ra ? convert::REALTOHOUR(angle) : convert::REALTODEG(angle)) == c.text,
              c.text + " -> text");
    bad.check((ra ? target_text::normaliseRa(c.text) : target_text::normaliseDec(c.text)) == c.text,
              c.text + " Enter");
    const target_text::TParsed field =
        ra ? target_text::parseRa(c.text) : target_text::parseDec(c.text);
    bad.check(field.OK && cp::angleToWire(field.VALUE) == cp::angleToWire(c.angle),
              c.text + " sent");
    const cp::TAlert back = ra ? echoed(field.VALUE, 0) : echoed(0, field.VALUE);
    bad.check((ra ? target_text::raText(back.RA) : convert::REALTODEG(back.DE)) == c.text,
              c.text + " echoed");
}

} // namespace

TEST(TextRoundTrip, EveryTenthOfASecondOfAnHour) {
    Mismatches bad;
    for (const int hour : {0, 5, 13, 23})
        for (int tenth = 0; tenth < 36000; ++tenth)
            checkHops(bad, hoursCase(hour, tenth), true);
    EXPECT_EQ(bad.count, 0);
}

// Minus zero is left out: "-0d00'00.0\"" is the same angle as "0d00'00.0\"" and shows so.
TEST(TextRoundTrip, EveryTenthOfAnArcsecondOfADegreeBothSignsAndThePoles) {
    Mismatches bad;
    checkHops(bad, degreesCase(false, 90, 0), false);
    checkHops(bad, degreesCase(true, 90, 0), false);
    for (const bool negative : {false, true})
        for (const int degree : {0, 5, 45, 89})
            for (int tenth = negative && degree == 0 ? 1 : 0; tenth < 36000; ++tenth)
                checkHops(bad, degreesCase(negative, degree, tenth), false);
    EXPECT_EQ(bad.count, 0);
}
