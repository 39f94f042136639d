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
    const QByteArray request = hex("1400 0000 1122334455667788 00000080 00000020");
    const TGoto go = decodeGoto(request);
    ASSERT_TRUE(go.valid);
    EXPECT_EQ(go.RA, 648000.0);
    EXPECT_EQ(go.DE, 162000.0);
    EXPECT_EQ(convert::REALTOHOUR(go.RA), "12h00m00.0s");
    EXPECT_EQ(convert::REALTODEG(go.DE), "   45d00'00.0\"");
    // The go-to passed on to the controller carries the same two 32-bit values.
    const QByteArray toController = ctrl_protocol::encodeGoto(go.RA, go.DE);
    EXPECT_EQ(toController.mid(12, 8), request.mid(12, 8));
    EXPECT_EQ(encodeGoto(go.RA, go.DE), toController);
}

TEST(PlanetariumGoto, RejectsOtherLengthsAndTypes) {
    const QByteArray good = encodeGoto(54000, -3600);
    EXPECT_TRUE(decodeGoto(good).valid);
    QByteArray wrongLength = good;
    wrongLength[0] = 24;
    QByteArray wrongType = good;
    wrongType[2] = 1;
    EXPECT_FALSE(decodeGoto(wrongLength).valid);
    EXPECT_FALSE(decodeGoto(wrongType).valid);
    EXPECT_FALSE(decodeGoto(good.left(19)).valid);
    EXPECT_FALSE(decodeGoto(QByteArray()).valid);
}

TEST(PlanetariumPosition, SameBytesAsTheControllerReport) {
    const QByteArray report = encodePosition(1000000, 972000, -162000, 3);
    EXPECT_EQ(report, ctrl_protocol::encodePosition(1000000, 972000, -162000, 3));
    EXPECT_EQ(report.left(4), hex("1800 0000"));
    const TPositionReport read = decodePosition(report);
    ASSERT_TRUE(read.valid);
    EXPECT_NEAR(read.LST, 1000000, 0.1);
    EXPECT_EQ(read.RA, 972000.0); // 18 h, read unsigned
    EXPECT_EQ(read.DE, -162000.0);
    EXPECT_EQ(read.status, 3);
    EXPECT_FALSE(decodePosition(report.left(20)).valid);
}
