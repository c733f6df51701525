#include "patcher/text/ZTextFile.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <cstring>
#include <limits>

#include "platform/ZFileSystem.h"
#include "util/ZAtomicFile.h"
#include "util/ZCodePage.h"

namespace {

struct TZBom {
  TZTextEncoding Encoding;
  QByteArrayView Mark;
};

// UTF-8 before the UTF-16 marks; no mark is a prefix of another.
const TZBom KBoms[] = {
    {TZTextEncoding::Utf8, QByteArrayView("\xEF\xBB\xBF", 3)},
    {TZTextEncoding::Utf16LE, QByteArrayView("\xFF\xFE", 2)},
    {TZTextEncoding::Utf16BE, QByteArrayView("\xFE\xFF", 2)},
};

QByteArrayView MarkOf(TZTextEncoding Encoding) {
  for (const TZBom& Bom : KBoms)
    if (Bom.Encoding == Encoding) return Bom.Mark;
  return {};
}

QByteArrayView LineEndOf(TZTextEncoding Encoding) {
  switch (Encoding) {
    case TZTextEncoding::Utf16LE: return QByteArrayView("\r\0\n\0", 4);
    case TZTextEncoding::Utf16BE: return QByteArrayView("\0\r\0\n", 4);
    default: return QByteArrayView("\r\n", 2);
  }
}

QStringConverter::Encoding QtEncodingOf(TZTextEncoding Encoding) {
  switch (Encoding) {
    case TZTextEncoding::Utf16LE: return QStringConverter::Utf16LE;
    case TZTextEncoding::Utf16BE: return QStringConverter::Utf16BE;
    default: return QStringConverter::Utf8;
  }
}

// Decodes Bytes (without their mark) up to the first NUL character; Tail receives
// the bytes from that NUL on.
QString DecodeBody(TZTextEncoding Encoding, QByteArrayView Bytes, QByteArray& Tail) {
  if (Encoding == TZTextEncoding::Ansi || Encoding == TZTextEncoding::Utf8) {
    // In these encodings a NUL byte is the NUL character and nothing else.
    // memchr must not see the null pointer of an empty file, even for 0 bytes.
    const void* Nul = Bytes.isEmpty()
                          ? nullptr
                          : std::memchr(Bytes.data(), 0, static_cast<std::size_t>(Bytes.size()));
    if (Nul) {
      const qsizetype At = static_cast<const char*>(Nul) - Bytes.data();
      Tail = Bytes.sliced(At).toByteArray();
      Bytes = Bytes.first(At);
    }
    if (Encoding == TZTextEncoding::Ansi) return FromAnsi(Bytes);
  }
  // The mark is already gone: a second one at the start is text (ZWNBSP), and a
  // cut sequence at the end becomes U+FFFD rather than vanishing.
  QStringDecoder Decoder(QtEncodingOf(Encoding),
                         QStringDecoder::Flag::ConvertInitialBom | QStringDecoder::Flag::Stateless);
  QString Text = Decoder.decode(Bytes);
  if (Encoding != TZTextEncoding::Utf8) {
    // UTF-16: one code unit is two bytes, so the NUL's index gives its offset.
    const qsizetype Nul = Text.indexOf(QChar(0));
    if (Nul >= 0) {
      Tail = Bytes.sliced(2 * Nul).toByteArray();
      Text.truncate(Nul);
    }
  }
  return Text;
}

}  // namespace

// ---------------------------------------------------------------------------
// Reading

TZTextLines TZTextLines::Decode(QByteArrayView Bytes) {
  TZTextLines Result;
  for (const TZBom& Bom : KBoms) {
    if (Bytes.startsWith(Bom.Mark)) {
      Result.FEncoding = Bom.Encoding;
      Bytes = Bytes.sliced(Bom.Mark.size());
      break;
    }
  }
  Result.FText = DecodeBody(Result.FEncoding, Bytes, Result.FTail);

  // Two forward searches (vectorised inside Qt) instead of a test per character.
  const QStringView Text = Result.FText;
  const qsizetype Size = Text.size();
  qsizetype NextCr = Text.indexOf(u'\r');
  qsizetype NextLf = Text.indexOf(u'\n');
  qsizetype Start = 0;
  while (Start < Size) {
    if (NextCr >= 0 && NextCr < Start) NextCr = Text.indexOf(u'\r', Start);
    if (NextLf >= 0 && NextLf < Start) NextLf = Text.indexOf(u'\n', Start);
    qsizetype End = Size;
    if (NextCr >= 0) End = NextCr;
    if (NextLf >= 0 && NextLf < End) End = NextLf;
    Result.FLines.push_back(Text.sliced(Start, End - Start));
    if (End == Size) break;
    Start = End + 1;
    if (Text[End] == u'\r' && Start < Size && Text[Start] == u'\n') ++Start;
  }
  return Result;
}

TZTextLines TZTextLines::Load(const QString& Path) { return Decode(ReadWholeFile(Path)); }

void TZTextLines::SetLine(qsizetype Index, const QString& Text) {
  // The shared copy keeps its buffer when FKept grows (QString moves its pointer).
  FKept.push_back(Text);
  FLines[static_cast<std::size_t>(Index)] = FKept.back();
}

// ---------------------------------------------------------------------------
// Writing

// Encodes into a buffer of bounded size and hands each full buffer to Sink, so that
// writing back never holds a second copy of the whole file.
template <typename TSink>
void TZTextLines::EncodeTo(TSink&& Sink) const {
  constexpr qsizetype KChunk = 256 * 1024;
  QByteArray Buffer;
  Buffer.reserve(KChunk + 4096);
  Buffer.append(MarkOf(FEncoding));
  const QByteArrayView LineEnd = LineEndOf(FEncoding);
  QStringEncoder Encoder(QtEncodingOf(FEncoding), QStringEncoder::Flag::Stateless);
  for (const QStringView Line : FLines) {
    if (FEncoding == TZTextEncoding::Ansi) {
      AppendAnsi(Buffer, Line);
    } else {
      const qsizetype Used = Buffer.size();
      Buffer.resize(Used + Encoder.requiredSpace(Line.size()));
      char* End = Encoder.appendToBuffer(Buffer.data() + Used, Line);
      Buffer.resize(End - Buffer.constData());
    }
    Buffer.append(LineEnd);
    if (Buffer.size() >= KChunk) {
      Sink(QByteArrayView(Buffer));
      Buffer.resize(0);  // keeps the allocation, unlike clear()
    }
  }
  Buffer.append(FTail);
  if (!Buffer.isEmpty()) Sink(QByteArrayView(Buffer));
}

QByteArray TZTextLines::Encode() const {
  QByteArray Bytes;
  EncodeTo([&Bytes](QByteArrayView Chunk) { Bytes.append(Chunk); });
  return Bytes;
}

void TZTextLines::Save(const QString& Path) const {
  TZAtomicFile File(Path);
  TZOsError Error;
  if (!File.Open(&Error)) ThrowFileError(Error);
  EncodeTo([&](QByteArrayView Chunk) {
    if (!File.Write(Chunk, &Error)) ThrowFileError(Error);
  });
  if (!File.Commit(&Error)) ThrowFileError(Error);
}

// ---------------------------------------------------------------------------
// Text helpers

QStringView TrimLeadingBlanks(QStringView Text) {
  qsizetype Start = 0;
  while (Start < Text.size() && IsBlank(Text[Start])) ++Start;
  return Text.sliced(Start);
}

QStringView TrimBlanks(QStringView Text) {
  Text = TrimLeadingBlanks(Text);
  qsizetype End = Text.size();
  while (End > 0 && IsBlank(Text[End - 1])) --End;
  return Text.first(End);
}

std::optional<qint32> ParseInteger(QStringView Text) {
  Text = TrimBlanks(Text);
  bool Negative = false;
  if (!Text.isEmpty() && (Text.front() == u'-' || Text.front() == u'+')) {
    Negative = Text.front() == u'-';
    Text = Text.sliced(1);
  }
  if (Text.isEmpty()) return std::nullopt;
  // The magnitude may reach 2^31 (the 32-bit minimum); anything larger stops at once.
  constexpr qint64 KLimit = -static_cast<qint64>(std::numeric_limits<qint32>::min());
  qint64 Value = 0;
  for (const QChar C : Text) {
    if (C < u'0' || C > u'9') return std::nullopt;
    Value = Value * 10 + (C.unicode() - u'0');
    if (Value > KLimit) return std::nullopt;
  }
  if (!Negative && Value > std::numeric_limits<qint32>::max()) return std::nullopt;
  return static_cast<qint32>(Negative ? -Value : Value);
}

bool SameIgnoringCase(QStringView A, QStringView B) {
  // Most lines match exactly: a plain comparison settles them without folding.
  if (A == B) return true;
  return A.compare(B, Qt::CaseInsensitive) == 0;
}
