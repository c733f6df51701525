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
// read, so that a file with an embedded NUL never loses its end.
//
// The whole text is decoded in one pass into one buffer; lines are views into it,
// so a file of many lines costs no allocation per line. A replaced line keeps a
// shared copy of its new text.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

enum class TZTextEncoding { Ansi, Utf8, Utf16LE, Utf16BE };

class TZTextLines {
 public:
  TZTextLines() = default;
  TZTextLines(TZTextLines&&) = default;
  TZTextLines& operator=(TZTextLines&&) = default;
  // Lines point into the buffer: copying would be easy to get wrong and is never needed.
  TZTextLines(const TZTextLines&) = delete;
  TZTextLines& operator=(const TZTextLines&) = delete;

  static TZTextLines Decode(QByteArrayView Bytes);
  // Reads the whole file through the file-system seam; throws EZFileError.
  static TZTextLines Load(const QString& Path);

  TZTextEncoding Encoding() const { return FEncoding; }
  qsizetype Count() const { return static_cast<qsizetype>(FLines.size()); }
  // Index counts from 0; the view stays valid until the line is replaced.
  QStringView Line(qsizetype Index) const { return FLines[static_cast<std::size_t>(Index)]; }
  void SetLine(qsizetype Index, const QString& Text);

  // The bytes of the file as it is written back.
  QByteArray Encode() const;
  // Replaces Path by Encode() in one step (util/ZAtomicFile.h): a temporary file
  // beside it, flushed, given Path's permissions and renamed over it. Throws
  // EZFileError on failure; Path is then as it was and no temporary file is left.
  void Save(const QString& Path) const;

 private:
  template <typename TSink>
  void EncodeTo(TSink&& Sink) const;

  TZTextEncoding FEncoding = TZTextEncoding::Ansi;
  QString FText;                    // the decoded text; never changed once split
  std::vector<QStringView> FLines;  // into FText or into FKept
  std::vector<QString> FKept;       // the texts of replaced lines
  QByteArray FTail;                 // the bytes from the NUL that ended the text on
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
