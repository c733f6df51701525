/*
 * Converts between UTF-16 text and Windows-1252 bytes, one byte per character. Both directions
 * share one table for 0x80 to 0x9F, indexed when decoding and searched when encoding.
 */
#include "util/ZCodePage.h"

#include <array>

namespace {

// Windows-1252 bytes 0x80..0x9F; the rest of the code page is Latin-1.
constexpr std::array<char16_t, 32> KHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// A character outside the code page becomes '?'; U+20AC is found at index 0 and gives 0x80.
char ByteOf(char32_t Code) {
  if (Code < 0x80 || (Code >= 0xA0 && Code <= 0xFF)) return static_cast<char>(Code);
  for (std::size_t I = 0; I < KHigh.size(); ++I)
    if (KHigh[I] == Code) return static_cast<char>(0x80 + I);
  return '?';
}

}  // namespace

QString FromAnsi(QByteArrayView Bytes) {
  QString Text(Bytes.size(), Qt::Uninitialized);
  QChar* Out = Text.data();
  for (const char C : Bytes) {
    const auto B = static_cast<unsigned char>(C);
    *Out++ = QChar(B >= 0x80 && B < 0xA0 ? KHigh[B - 0x80] : char16_t(B));
  }
  return Text;
}

void AppendAnsi(QByteArray& Bytes, QStringView Text) {
  for (qsizetype I = 0; I < Text.size(); ++I) {
    char32_t Code = Text[I].unicode();
    // A surrogate pair is joined and consumed as one character, so it yields a single '?' instead
    // of two; a lone surrogate also yields one.
    if (Text[I].isHighSurrogate() && I + 1 < Text.size() && Text[I + 1].isLowSurrogate()) {
      Code = QChar::surrogateToUcs4(Text[I], Text[I + 1]);
      ++I;
    }
    Bytes.append(ByteOf(Code));
  }
}

QByteArray ToAnsi(QStringView Text) {
  QByteArray Bytes;
  Bytes.reserve(Text.size());
  AppendAnsi(Bytes, Text);
  return Bytes;
}
