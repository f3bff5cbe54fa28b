/*
 * Checks that converting between one-byte text and UTF-8 or display strings loses nothing for any
 * of the 256 byte values, and that characters without a byte are refused.
 */
#include <gtest/gtest.h>

#include <QString>
#include <optional>
#include <string>

#include "CodePage.h"

namespace corvilen {
namespace {

TEST(CodePageTest, EveryByteRoundTripsThroughTheTable) {
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    const std::string byte(1, static_cast<char>(b));
    EXPECT_EQ(bytesFromUtf8(utf8FromBytes(byte)), byte);
    EXPECT_EQ(fromDisplay(toDisplay(byte)), byte);
  }
  EXPECT_EQ(utf8FromBytes("\x80\x9F\xFF"), "\u20ac\u0178\u00ff");
  EXPECT_EQ(toDisplay("\x80\xE9"), QString("\u20AC\u00E9"));
  EXPECT_FALSE(bytesFromUtf8("\u0100"));
  // C0 80 is an overlong form of NUL, which is not valid UTF-8.
  EXPECT_FALSE(bytesFromUtf8("\xC0\x80"));
}

TEST(CodePageTest, CharactersOutsideTheCodePageAreRefused) {
  EXPECT_EQ(firstUnencodable(QString("caf\u00E9 \u20AC")), std::optional<QChar>());
  EXPECT_EQ(firstUnencodable(QString("a\u2192b\u4E2D")), std::optional<QChar>(QChar(0x2192)));
  EXPECT_FALSE(fromDisplay(QString("\u0100")).has_value());
}

}  // namespace
}  // namespace corvilen
