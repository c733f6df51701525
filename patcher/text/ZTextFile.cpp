#include "patcher/text/ZTextFile.h"

#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QSysInfo>
#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/ZFileSystem.h"
#include "platform/ZOsErrorText.h"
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

constexpr TZTextEncoding KNativeUtf16 = QSysInfo::ByteOrder == QSysInfo::LittleEndian
                                            ? TZTextEncoding::Utf16LE
                                            : TZTextEncoding::Utf16BE;

QStringDecoder DecoderFor(TZTextEncoding Encoding) {
  // The mark is already gone: a second one at the start is text (ZWNBSP), and a
  // cut sequence at the end becomes U+FFFD rather than vanishing.
  return QStringDecoder(QtEncodingOf(Encoding),
                        QStringDecoder::Flag::ConvertInitialBom | QStringDecoder::Flag::Stateless);
}

// Cuts Units (bytes or UTF-16 characters, accessed through At and searched with
// Find, both vectorised where the type allows) into lines at CR, LF and CR LF.
template <typename TAt, typename TFind>
void SplitLines(qsizetype Start, qsizetype Size, TAt At, TFind Find, auto&& Push) {
  // Two forward searches instead of a test per character.
  qsizetype NextCr = Find('\r', Start);
  qsizetype NextLf = Find('\n', Start);
  while (Start < Size) {
    if (NextCr >= 0 && NextCr < Start) NextCr = Find('\r', Start);
    if (NextLf >= 0 && NextLf < Start) NextLf = Find('\n', Start);
    qsizetype End = Size;
    if (NextCr >= 0) End = NextCr;
    if (NextLf >= 0 && NextLf < End) End = NextLf;
    Push(Start, End - Start);
    if (End == Size) break;
    Start = End + 1;
    if (At(End) == '\r' && Start < Size && At(Start) == '\n') ++Start;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Reading

TZTextLines TZTextLines::Decode(QByteArray Bytes) {
  TZTextLines Result;
  qsizetype Body = 0;
  for (const TZBom& Bom : KBoms) {
    if (Bytes.startsWith(Bom.Mark)) {
      Result.FEncoding = Bom.Encoding;
      Body = Bom.Mark.size();
      break;
    }
  }
  const auto Push = [&Result](qsizetype Start, qsizetype Size) {
    Result.FLines.push_back({Start, Size, -1});
  };

  if (Result.InBytes()) {
    // A NUL byte is the NUL character here; CR and LF bytes never occur inside a
    // UTF-8 sequence, so the bytes can be cut into lines as they are.
    const char* Data = Bytes.constData();
    qsizetype End = Bytes.size();
    if (const void* Nul = std::memchr(Data + Body, 0, static_cast<std::size_t>(End - Body))) {
      End = static_cast<const char*>(Nul) - Data;
      Result.FTail = Bytes.sliced(End);
    }
    const auto Find = [Data, End](char C, qsizetype From) -> qsizetype {
      const void* At = std::memchr(Data + From, C, static_cast<std::size_t>(End - From));
      return At ? static_cast<const char*>(At) - Data : -1;
    };
    Result.FLines.reserve(static_cast<std::size_t>((End - Body) / 40 + 16));
    SplitLines(
        Body, End, [Data](qsizetype I) { return Data[I]; }, Find, Push);
    Result.FBytes = std::move(Bytes);
    return Result;
  }

  // A last byte that makes no whole UTF-16 unit is no text: it is written back as
  // it was, after the lines, like the bytes from a NUL on.
  const QByteArrayView Whole = QByteArrayView(Bytes).sliced(Body);
  const QByteArrayView Units = Whole.first(Whole.size() & ~qsizetype(1));
  qsizetype Nul = -1;
  if (Result.FEncoding == KNativeUtf16) {
    // Already UTF-16 in this machine's byte order: the text is the bytes.
    const QStringView Raw(reinterpret_cast<const QChar*>(Units.data()), Units.size() / 2);
    Nul = Raw.indexOf(QChar(0));
    Result.FText = QString::fromRawData(Raw.data(), Nul >= 0 ? Nul : Raw.size());
  } else {
    Result.FText = DecoderFor(Result.FEncoding).decode(Units);
    // One code unit is two bytes, so the NUL's index gives its offset.
    Nul = Result.FText.indexOf(QChar(0));
    if (Nul >= 0) Result.FText.truncate(Nul);
  }
  if (Nul >= 0 || Units.size() < Whole.size())
    Result.FTail = Whole.sliced(Nul >= 0 ? 2 * Nul : Units.size()).toByteArray();
  if (Result.FEncoding == KNativeUtf16) Result.FBytes = std::move(Bytes);  // FText points into it
  const QStringView Text = Result.FText;
  Result.FLines.reserve(static_cast<std::size_t>(Text.size() / 40 + 16));
  SplitLines(
      0, Text.size(), [Text](qsizetype I) { return Text[I]; },
      [Text](char C, qsizetype From) { return Text.indexOf(QLatin1Char(C), From); }, Push);
  return Result;
}

TZTextLines TZTextLines::Load(const QString& Path) {
  bool TooLarge = false;
  QByteArray Bytes = ReadWholeFile(Path, KTextFileLimit, &TooLarge);
  if (TooLarge) ThrowFileError({QStringLiteral("read"), Path, KOsFileTooLarge, false});
  return Decode(std::move(Bytes));
}

bool IsTooLargeForText(const QString& Path) {
  TZOsError Error;
  const auto File = FileSystem().Open(Path, TZAccess::Read, TZShare::ReadWrite, &Error);
  return File && File->Size() > KTextFileLimit;
}

QString TZTextLines::Line(qsizetype Index) const {
  const TZSpan& Span = FLines[static_cast<std::size_t>(Index)];
  if (Span.Kept >= 0) return FKept[static_cast<std::size_t>(Span.Kept)];
  if (!InBytes()) return FText.sliced(Span.Start, Span.Size);
  const QByteArrayView Bytes = QByteArrayView(FBytes).sliced(Span.Start, Span.Size);
  if (FEncoding == TZTextEncoding::Ansi) return FromAnsi(Bytes);
  // fromUtf8 would drop a mark at the start of the line: the decoder keeps it.
  if (Bytes.startsWith("\xEF\xBB\xBF")) return DecoderFor(FEncoding).decode(Bytes);
  return QString::fromUtf8(Bytes);
}

void TZTextLines::SetLine(qsizetype Index, const QString& Text) {
  TZSpan& Span = FLines[static_cast<std::size_t>(Index)];
  if (Span.Kept >= 0) {
    FKept[static_cast<std::size_t>(Span.Kept)] = Text;
    return;
  }
  Span.Kept = static_cast<qint32>(FKept.size());
  FKept.push_back(Text);
}

// ---------------------------------------------------------------------------
// Writing

// Encodes into a buffer of bounded size and hands each full buffer to Sink, so that
// writing back never holds a second copy of the whole file.
template <typename TSink>
void TZTextLines::EncodeTo(TSink&& Sink) const {
  constexpr qsizetype KChunk = 256 * 1024;
  // Bytes are copied in at Used, the buffer growing only for an uncommonly long line
  // (QByteArray::append goes through a general insertion, a tenth of a patch's time).
  QByteArray Buffer(KChunk + 4096, Qt::Uninitialized);
  qsizetype Used = 0;
  const auto Room = [&](qsizetype Size) {
    if (Used + Size > Buffer.size()) Buffer.resize(std::max(2 * Buffer.size(), Used + Size));
    return Buffer.data() + Used;
  };
  const auto Put = [&](QByteArrayView Bytes) {
    if (Bytes.isEmpty()) return;  // an empty view may have no data at all
    std::memcpy(Room(Bytes.size()), Bytes.data(), static_cast<std::size_t>(Bytes.size()));
    Used += Bytes.size();
  };
  const QByteArrayView LineEnd = LineEndOf(FEncoding);
  QStringEncoder Encoder(QtEncodingOf(FEncoding), QStringEncoder::Flag::Stateless);
  const auto PutText = [&](QStringView Text) {
    if (FEncoding == TZTextEncoding::Ansi) {
      Put(ToAnsi(Text));
      return;
    }
    char* Start = Room(Encoder.requiredSpace(Text.size()));
    Used += Encoder.appendToBuffer(Start, Text) - Start;
  };
  Put(MarkOf(FEncoding));
  for (const TZSpan& Span : FLines) {
    if (Span.Kept >= 0)
      PutText(FKept[static_cast<std::size_t>(Span.Kept)]);
    else if (InBytes())
      Put(QByteArrayView(FBytes).sliced(Span.Start, Span.Size));
    else
      PutText(QStringView(FText).sliced(Span.Start, Span.Size));
    Put(LineEnd);
    if (Used >= KChunk) {
      Sink(QByteArrayView(Buffer.constData(), Used));
      Used = 0;
    }
  }
  Put(FTail);
  if (Used > 0) Sink(QByteArrayView(Buffer.constData(), Used));
}

QByteArray TZTextLines::Encode() const {
  QByteArray Bytes;
  EncodeTo([&Bytes](QByteArrayView Chunk) { Bytes.append(Chunk); });
  return Bytes;
}

void TZTextLines::Save(const QString& Path) const {
  // Outside a walk, a rename would put a plain file in place of a symbolic link and
  // leave the file it names unchanged: replace the file the link leads to instead, as a
  // rewrite in place would. Beneath the game folder of a walk nothing is followed: a
  // link there (put in place of the text since it was read) is refused by the rename.
  QString Resolved;
  if (!ConfinedPathOf(Path, nullptr) && FileSystem().NameKind(Path) == TZNameKind::Link)
    Resolved = QFileInfo(Path).canonicalFilePath();  // the file the link leads to
  TZAtomicFile File(Resolved.isEmpty() ? Path : Resolved);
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
