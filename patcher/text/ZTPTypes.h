// The records of the text patcher: list header and list entry (laid out byte for
// byte as in a binary list file, see docs/list-format.md) and patch records.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

// A short string of fixed capacity: one length byte, then exactly Capacity bytes of
// which the first Length hold the text in the ANSI code page (util/ZCodePage.h).
// Length may hold any byte value when read from a damaged file; Bytes() never
// reads past the capacity.
template <int Capacity>
struct TZTPShortString {
  quint8 Length = 0;
  std::array<char, Capacity> Text{};

  static constexpr int KCapacity = Capacity;

  // The stored text, at most Capacity bytes.
  QByteArray Bytes() const { return QByteArray(Text.data(), std::min<int>(Length, Capacity)); }
  // Stores Value cut to the capacity; the bytes after it are zero.
  void Assign(QByteArrayView Value) {
    const int Size = static_cast<int>(std::min<qsizetype>(Value.size(), Capacity));
    Text.fill(0);
    std::memcpy(Text.data(), Value.data(), static_cast<std::size_t>(Size));
    Length = static_cast<quint8>(Size);
  }
  bool operator==(const TZTPShortString&) const = default;
};

struct TZTPMainHeader {
  quint8 Version = 0;
  TZTPShortString<26> Sign;
  quint8 FilesCnt = 0;
  bool operator==(const TZTPMainHeader&) const = default;
};
static_assert(sizeof(TZTPMainHeader) == 29, "list header is 29 bytes");

struct TZTPFileHeader {
  TZTPShortString<2> Tag;
  TZTPShortString<255> FFile;
  TZTPShortString<255> PatchFile;
  TZTPShortString<40> FileSHA1;
  TZTPShortString<40> PatchFileSHA1;
  TZTPShortString<40> FilePatchedSHA1;
  bool operator==(const TZTPFileHeader&) const = default;
};
static_assert(sizeof(TZTPFileHeader) == 638, "list entry is 638 bytes");

using TZTPFileHeaderArr = QList<TZTPFileHeader>;

struct TZTPPatchLine {
  qint32 LineNumber = -1;  // 1-based line of the target; -1 while none was given
  QString OldLine;
  QString NewLine;
};
using TZTPPatchLineArr = std::vector<TZTPPatchLine>;
