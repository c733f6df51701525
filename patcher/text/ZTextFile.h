// A text file held whole in memory as lines, as Patch reads patch files and the
// files it patches, and writes the patched files back.
//
// Reading: a byte-order mark selects UTF-8, UTF-16 little-endian or big-endian;
// without one the bytes are Windows-1252 (util/ZCodePage.h). A line ends at CR, at
// LF or at CR LF; a NUL character ends the text. Bytes that are not valid in the
// detected encoding become U+FFFD.
//
// Writing: the encoding that was read, preceded by its byte-order mark for UTF-8
// and UTF-16, every line followed by CR LF (the last one too). Bytes from a NUL on
// are no lines, but they are written back after the lines exactly as they were
// read, so that a file with an embedded NUL never loses its end; so is the last
// byte of a UTF-16 file of an odd size, which makes no whole character.
//
// Lines are spans of one buffer, so a file of many lines costs no allocation per
// line. Files in Windows-1252 or UTF-8 stay as bytes: a line is decoded only when
// it is asked for, and a line that was not replaced is written back as the very
// bytes it was read from (for valid text the same bytes that decoding and
// encoding would give; an invalid UTF-8 sequence in a line that no record touches
// survives instead of turning into U+FFFD). UTF-16 in the machine's byte order
// is used in place; the other order is decoded whole.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

enum class TZTextEncoding { Ansi, Utf8, Utf16LE, Utf16BE };

// The largest text file that is read whole: well above the largest text of the game
// (a few MiB), far below what the memory of a player's machine holds several times
// over (a file is held as bytes, as lines, and as the text written back).
constexpr qint64 KTextFileLimit = qint64(256) << 20;

// Whether the file at Path holds more than KTextFileLimit bytes. False when its size
// cannot be told: reading it then fails on its own.
bool IsTooLargeForText(const QString& Path);

class TZTextLines {
 public:
  TZTextLines() = default;

  static TZTextLines Decode(QByteArray Bytes);
  // Reads the whole file through the file-system seam; throws EZFileError, also for a
  // file of more than KTextFileLimit bytes (the system's "file too large"), which is
  // never read beyond the limit.
  static TZTextLines Load(const QString& Path);

  TZTextEncoding Encoding() const { return FEncoding; }
  qsizetype Count() const { return static_cast<qsizetype>(FLines.size()); }
  // The text of a line; Index counts from 0.
  QString Line(qsizetype Index) const;
  void SetLine(qsizetype Index, const QString& Text);

  // The bytes of the file as it is written back.
  QByteArray Encode() const;
  // Replaces Path by Encode() in one step (util/ZAtomicFile.h): a temporary file
  // beside it, flushed, given Path's permissions and renamed over it. Throws
  // EZFileError on failure; Path is then as it was and no temporary file is left.
  // A symbolic link is followed: the file it leads to is replaced, the link stays.
  void Save(const QString& Path) const;

 private:
  // Start and Size count bytes of FBytes (single-byte encodings and UTF-8) or
  // characters of FText (UTF-16). Kept is the index of the line's new text in
  // FKept once it was replaced, -1 before.
  struct TZSpan {
    qsizetype Start;
    qsizetype Size;
    qint32 Kept;
  };
  bool InBytes() const {
    return FEncoding == TZTextEncoding::Ansi || FEncoding == TZTextEncoding::Utf8;
  }
  template <typename TSink>
  void EncodeTo(TSink&& Sink) const;

  TZTextEncoding FEncoding = TZTextEncoding::Ansi;
  QByteArray FBytes;  // the file as read (single-byte encodings, UTF-8, and UTF-16
                      // in the machine's byte order, which FText then points into)
  QString FText;      // the decoded text (UTF-16)
  std::vector<TZSpan> FLines;
  std::vector<QString> FKept;  // the texts of replaced lines
  QByteArray FTail;            // the bytes from the NUL that ended the text on
};

// A blank is a character with code 32 (space) or lower.
constexpr bool IsBlank(QChar C) { return C.unicode() <= 32; }
// Strips blanks from both ends / from the start only.
QStringView TrimBlanks(QStringView Text);
QStringView TrimLeadingBlanks(QStringView Text);
// Text that, trimmed of blanks, reads as a whole number, optionally signed, within
// the signed 32-bit range.
std::optional<qint32> ParseInteger(QStringView Text);
// Equality ignoring letter case and nothing else: each character compared by its
// Unicode simple case folding (so "é" matches "É"; nothing is trimmed).
bool SameIgnoringCase(QStringView A, QStringView B);
