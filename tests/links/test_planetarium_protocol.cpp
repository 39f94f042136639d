// The planetarium's go-to request and position report.
#include "links/ctrl_protocol.h"
#include "links/planetarium_protocol.h"
#include "sky/convert.h"

#include <gtest/gtest.h>

using namespace planetarium_protocol;

namespace {
QByteArray hex(const char *text) {
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}
} // namespace

TEST(PlanetariumGoto, TwelveHoursPlusFortyFive) {
    // Fields are little-endian: length 20, type 0, eight bytes left of the comparison below, then
    // RA and DE as fractions of a full circle of 1296000 arcseconds. 0x80000000 is half of it,
    // 648000, and 0x20000000 an eighth, 162000.
    const QByteArray request = hex("1400 0000 1122334455667788 00000080 00000020");
    const TGoto go = DECODE_GOTO(request);
    ASSERT_TRUE(go.VALID);
    EXPECT_EQ(go.RA, 648000.0);
    EXPECT_EQ(go.DE, 162000.0);
    EXPECT_EQ(convert::REALTOHOUR(go.RA), "12h00m00.0s");
    EXPECT_EQ(convert::REALTODEG(go.DE), "   45d00'00.0\"");
    // The go-to passed on to the controller carries the same two 32-bit values.
    const QByteArray toController = ctrl_protocol::ENCODE_GOTO(go.RA, go.DE);
    EXPECT_EQ(toController.mid(12, 8), request.mid(12, 8));
    EXPECT_EQ(ENCODE_GOTO(go.RA, go.DE), toController);
}

TEST(PlanetariumGoto, RejectsOtherLengthsAndTypes) {
    const QByteArray good = ENCODE_GOTO(54000, -3600);
    EXPECT_TRUE(DECODE_GOTO(good).VALID);
    QByteArray wrongLength = good;
    // Only the length field changes; the data still holds 20 bytes, so the field itself must be
    // checked.
    wrongLength[0] = 24;
    QByteArray wrongType = good;
    wrongType[2] = 1;
    EXPECT_FALSE(DECODE_GOTO(wrongLength).VALID);
    EXPECT_FALSE(DECODE_GOTO(wrongType).VALID);
    // Here the length field still says 20 but one byte is lacking.
    EXPECT_FALSE(DECODE_GOTO(good.left(19)).VALID);
    EXPECT_FALSE(DECODE_GOTO(QByteArray()).VALID);
}

TEST(PlanetariumPosition, SameBytesAsTheControllerReport) {
    const QByteArray report = ENCODE_POSITION(1000000, 972000, -162000, 3);
    EXPECT_EQ(report, ctrl_protocol::ENCODE_POSITION(1000000, 972000, -162000, 3));
    EXPECT_EQ(report.left(4), hex("1800 0000"));
    const TPositionReport read = DECODE_POSITION(report);
    ASSERT_TRUE(read.VALID);
    // RA and DE are exact binary fractions of the circle (3/4 and -1/8), so they compare exactly;
    // 1000000 is not, hence the tolerance.
    EXPECT_NEAR(read.LST, 1000000, 0.1);
    EXPECT_EQ(read.RA, 972000.0); // 18 h, read unsigned
    EXPECT_EQ(read.DE, -162000.0);
    EXPECT_EQ(read.STATUS, 3);
    // Twenty bytes would fill a go-to, but a report needs 24.
    EXPECT_FALSE(DECODE_POSITION(report.left(20)).VALID);
}
