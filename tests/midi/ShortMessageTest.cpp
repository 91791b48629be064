/*
 * Checks ShortMessageLength for status bytes, where channel messages take their length from the
 * upper nibble, system messages from the exact byte, and data bytes and 0xF0, 0xF7 and 0xF4 give
 * 0. Also checks how ShortMessage::Unpack splits a packed word.
 */
#include "ShortMessage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

struct LengthCase {
    std::uint8_t status;
    int length;
};

class ShortMessageLengthTest : public testing::TestWithParam<LengthCase> {};

TEST_P(ShortMessageLengthTest, IsTheLengthOnTheWire) {
    EXPECT_EQ(ShortMessageLength(GetParam().status), GetParam().length);
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, ShortMessageLengthTest,
    testing::Values(LengthCase{0x80, 3}, LengthCase{0x9F, 3}, LengthCase{0xA0, 3}, LengthCase{0xB5, 3},
                    LengthCase{0xC0, 2}, LengthCase{0xCF, 2}, LengthCase{0xD0, 2}, LengthCase{0xE0, 3},
                    LengthCase{0xF1, 2}, LengthCase{0xF2, 3}, LengthCase{0xF3, 2}, LengthCase{0xF6, 1},
                    LengthCase{0xF8, 1}, LengthCase{0xFF, 1}, LengthCase{0x00, 0}, LengthCase{0x7F, 0},
                    LengthCase{0xF0, 0}, LengthCase{0xF7, 0}, LengthCase{0xF4, 0}),
    [](const testing::TestParamInfo<LengthCase>& info) {
        // Names each case after its status in hex, so 0x9F becomes Status9F and each instance gets
        // its own name.
        char name[16];
        std::snprintf(name, sizeof name, "Status%02X", info.param.status);
        return std::string(name);
    });

TEST(ShortMessageUnpack, TakesStatusAndDataFromTheLowThreeBytes) {
    // The top byte 0xAB is ignored; status 0xC5 gives kind 0xC0 and channel 5 from its two
    // nibbles.
    const ShortMessage m = ShortMessage::Unpack(0xAB7F2CC5u);
    EXPECT_EQ(m.status, 0xC5);
    EXPECT_EQ(m.data1, 0x2C);
    EXPECT_EQ(m.data2, 0x7F);
    EXPECT_EQ(m.Kind(), 0xC0);
    EXPECT_EQ(m.Channel(), 5);
}

} // namespace
