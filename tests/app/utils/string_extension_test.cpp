/*
 * Pins the exact results of text helpers: capitalizing, reading and writing hex colours, grouping
 * thousands and cutting a stack trace to its useful lines. Each test calls plain functions and
 * shares no state with the others. A malformed colour has to throw FormatError instead of giving a
 * fallback colour.
 */
#include <gtest/gtest.h>

#include "app/utils/colour_helpers.h"
#include "app/utils/instant.h"
#include "app/utils/string_extension.h"

using namespace vorlane;

TEST(StringExtension, Capitalize) {
  EXPECT_EQ(StringExtension::capitalize("render"), "Render");
  EXPECT_EQ(StringExtension::capitalize("x"), "X");
  EXPECT_EQ(StringExtension::capitalize(""), "");
  EXPECT_EQ(StringExtension::capitalize("éclair"), "Éclair");
  // U+10428 takes two QChars, so changing the case of the first QChar alone would miss its
  // capital, U+10400.
  EXPECT_EQ(StringExtension::capitalize(QString::fromUtf8("\xF0\x90\x90\xA8x")),
            QString::fromUtf8("\xF0\x90\x90\x80x"));
}

TEST(StringExtension, HexColours) {
  const QColor blue = StringExtension::fromHexString("#316BFF");
  EXPECT_EQ(blue, QColor::fromRgba(0xFF316BFF));
  EXPECT_EQ(colorToHex(blue), "#316BFF");
  // With eight digits the alpha comes first: 80 is the alpha and 316BFF the colour.
  EXPECT_EQ(StringExtension::fromHexString("#80316BFF").alpha(), 0x80);
  // Three digits are doubled one by one, so abc reads as AABBCC.
  EXPECT_EQ(StringExtension::fromHexString("#abc"), QColor::fromRgba(0xFFAABBCC));
  EXPECT_EQ(StringExtension::fromHexString("x316bff"), blue);
  // Besides wrong lengths, the last two hold a space and a sign among six characters, which a
  // lenient number parser could accept.
  for (const char* bad : {"", "#", "#ab", "#abcd", "#12345", "#1234567", "#GGGGGG", "#12 456", "#+12345"}) {
    EXPECT_THROW(StringExtension::fromHexString(bad), FormatError) << bad;
  }
  // The alpha of 7 is dropped: 10, 0, 255 gives 0A, 00, FF.
  EXPECT_EQ(colorToHex(QColor(10, 0, 255, 7)), "#0A00FF");
  EXPECT_EQ(padRadix(10), "0a");
  EXPECT_EQ(padRadix(255), "ff");
}

TEST(CreditsExtension, GroupsThousands) {
  EXPECT_EQ(CreditsExtension::toCreditsString(1234567), "1,234,567");
  EXPECT_EQ(CreditsExtension::toCreditsString(12500), "12,500");
  EXPECT_EQ(CreditsExtension::toCreditsString(0), "0");
  EXPECT_EQ(CreditsExtension::toCreditsString(-1000), "-1,000");
}

TEST(StringExtension, StackTraceSanitized) {
  struct Case {
    QString text;
    QString expected;
  };
  // In the first trace the header, the file line and the error line go, which leaves the trimmed
  // call. In the second the function name outlives its file line.
  const Case cases[] = {
      {"Traceback (most recent call last):\n  File \"/a/b.py\", line 3, in <module>\n    run()\nRuntimeError: boom",
       "run()"},
      {"Traceback (most recent call last):\n  File \"/a/b.py\", line 12, in load\n    x = 1\nValueError: bad",
       "in load\n    x = 1"},
      {"from bpy import ops\nimport sys\nreal problem", "real problem"},
      {"could not get a list of mounted file-systems\nunknown argument, loading as file: --frame_start\nleft", "left"},
      {"    ^^^^~~~\nhere\n\n\n\nthere  ", "here\nthere"},
      {"MyException: x\nkept", "kept"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StringExtension::toStackTraceSanitized(c.text).toStdString(), c.expected.toStdString());
  }
}
