// The main window's target fields to the tenth: a catalogue pick, an observing-list entry and a
// typed text go out as exactly the angle their text encodes and come back unchanged when the
// controller reports the target; a lone number says it was read as hours.
#include "frame/language.h"
#include "links/ctrl_protocol.h"
#include "main_view_fixture.h"
#include "qstring_print.h"
#include "sky/convert.h"
#include "sky/preselect_list.h"

#include <QPushButton>

namespace cp = ctrl_protocol;

namespace {

// The angles of a go-to or calibrate message, as raw wire steps.
struct Wire {
    qint32 ra, dec;
    bool operator==(const Wire &) const = default;
};

Wire wireOf(const QByteArray &msg) {
    return {cp::geT32(msg, 12), cp::geT32(msg, 16)};
}

Wire exactWire(double raArcsec, double decArcsec) {
    return {cp::angleToWire(raArcsec), cp::angleToWire(decArcsec)};
}

std::ostream &operator<<(std::ostream &out, const Wire &w) {
    return out << w.ra << "/" << w.dec;
}

} // namespace

TEST_F(MainViewTest, CatalogueListAndTypedTargetsKeepTheirTenthOnEveryHop) {
    connectLink();
    // Exact angles from whole tenths: 1.5 arcseconds per tenth of a second of time.
    const struct {
        const char *what;
        std::function<void()> give;
        const char *ra, *dec;
        Wire wire;
    } cases[] = {
        {"catalogue M42",
         [this] {
             // As the catalogue window converts the row it hands over.
             TMain_View::Wiring wiring = view->wiring();
             wiring.chooseObject = [] {
                 signals_::Tpoint_data point;
                 point.NAME = "M42";
                 point.RA = convert::HOURTOREAL("5h35m16.4s");
                 point.DE = convert::DEGTOREAL("-5d23'22.8\"");
                 point.SRC = signals_::SRCLIST;
                 return std::optional(point);
             };
             view->wire(wiring);
             view->findChild<QPushButton *>("B_Object")->click();
         },
         "  5h35m16.4s", "    -5d23'22.8\"", exactWire(201164 * 1.5, -194028 / 10.0)},
        {"list entry",
         [this] {
             view->ONCHAGENEXT(preselect_list::target({"M3", "13h37m00.9s", "28d22'38.2\""},
                                                      QDateTime::currentDateTimeUtc()));
         },
         "13h37m00.9s", "   28d22'38.2\"", exactWire(490209 * 1.5, 1021582 / 10.0)},
        {"typed and Enter",
         [this] {
             view->GoTo_RA()->setText("5h35m17.3s");
             view->GoTo_Dec()->setText("-5d23'28.1\"");
             QTest::keyClick(view->GoTo_RA(), Qt::Key_Return);
             QTest::keyClick(view->GoTo_Dec(), Qt::Key_Return);
             view->B_GoToClick();
         },
         "  5h35m17.3s", "    -5d23'28.1\"", exactWire(201173 * 1.5, -194081 / 10.0)},
    };
    for (const auto &c : cases) {
        c.give();
        EXPECT_EQ(view->GoTo_RA()->text(), c.ra) << c.what;
        EXPECT_EQ(view->GoTo_Dec()->text(), QString::fromUtf8(c.dec)) << c.what;
        const QByteArray sent = ctrl.take(20);
        ASSERT_EQ(cp::msgType(sent), cp::MT_POSITION) << c.what;
        EXPECT_EQ(wireOf(sent), c.wire) << c.what;
        // The controller reports the target it took: the very bytes that went out.
        QByteArray alert = cp::encodeAlert(cp::MSG_GOTO, 0);
        alert.replace(12, 8, sent.mid(12, 8));
        deliver(alert);
        EXPECT_EQ(view->GoTo_RA()->text(), c.ra) << c.what;
        EXPECT_EQ(view->GoTo_Dec()->text(), QString::fromUtf8(c.dec)) << c.what;
    }
}

// "83.82" may have been meant as degrees: it is read as hours, and the field's tooltip says so
// after Enter and after GoTo, until the text changes.
TEST_F(MainViewTest, ALoneNumberShowsThatItWasReadAsHours) {
    connectLink();
    view->GoTo_Dec()->setText("0");
    view->GoTo_RA()->setText("5.5877");
    QTest::keyClick(view->GoTo_RA(), Qt::Key_Return);
    EXPECT_EQ(view->GoTo_RA()->text(), "  5h35m15.7s");
    EXPECT_EQ(view->GoTo_RA()->toolTip(), "Read as 5.5877 h");

    view->GoTo_RA()->setText("6h");
    EXPECT_EQ(view->GoTo_RA()->toolTip(), "");
    view->B_GoToClick();
    EXPECT_EQ(view->GoTo_RA()->toolTip(), ""); // a unit says it all
    ctrl.take(20);

    view->GoTo_RA()->setText("  7.25 ");
    view->B_GoToClick();
    EXPECT_EQ(view->GoTo_RA()->toolTip(), "Read as 7.25 h");
    EXPECT_EQ(wireOf(ctrl.take(20)), exactWire(7.25 * 54000, 0));

    // In the language in use at the moment it is shown.
    language::initChosen(QStringLiteral("mountrix_remote.de.lng"),
                         QStringLiteral("mountrix_remote.lng"));
    view->B_GoToClick();
    EXPECT_EQ(view->GoTo_RA()->toolTip(), "Gelesen als 7.25 h");
    language::initChosen(QString(), QStringLiteral("mountrix_remote.lng"));
}
