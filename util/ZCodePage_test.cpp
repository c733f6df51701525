/*
 * Checks the code page conversions in both directions, by a full round trip, known characters and
 * the substitute for missing ones.
 */
#include "util/ZCodePage.h"

#include <gtest/gtest.h>

TEST(CodePage, EveryByteSurvivesTheRoundTrip) {
  QByteArray All;
  for (int B = 0; B < 256; ++B) All.append(char(B));
  EXPECT_EQ(ToAnsi(FromAnsi(All)), All);
}

TEST(CodePage, MapsTheWindowsRangeAndFrenchLetters) {
  EXPECT_EQ(FromAnsi("\x80\x9c\x8c\xe9\xe0\xe7\xff"), QStringLiteral("€œŒéàçÿ"));
  EXPECT_EQ(ToAnsi(QStringLiteral("Désinstaller œuvre €")), QByteArray("D\xe9sinstaller \x9cuvre \x80"));
}

TEST(CodePage, CharactersOutsideTheCodePageBecomeQuestionMarks) {
  EXPECT_EQ(ToAnsi(QStringLiteral("a\u0101b")), QByteArray("a?b"));
  // Four UTF-8 bytes become two UTF-16 units, a surrogate pair that must give one "?".
  EXPECT_EQ(ToAnsi(QString::fromUtf8("x\xF0\x9F\x98\x80y")), QByteArray("x?y"));  // one per code point
}
