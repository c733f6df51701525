/*
 * Compares an original text with its translation line by line and turns the differences into two
 * patch files, one per direction. MakeTextPatches drives the work: TZTextLines decodes both
 * versions, the changed lines become records, and those records are simulated both ways with
 * Applied, written by PatchLines and EncodePatch, then checked by ReadsBack. RawLines and
 * IsBadLine cut and test the raw bytes again only to explain a refusal, since decoded text no
 * longer shows line ends or invalid bytes. Later checks rely on earlier ones, so their order
 * matters.
 */
#include "tools/ZPatchMaker.h"

#include <QHash>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>
#include <QtEndian>
#include <vector>

#include "util/ZCodePage.h"

namespace {

// None is for text after the last line end: RawLines gives it to the last line at most, and only
// when that line is not empty.
enum class TZLineEnd { CrLf, Lf, Cr, None };

// A line of the file as bytes: where it starts, how long it is, how it ends.
struct TZRawLine {
  // Start counts from the beginning of the file, mark included, and Size leaves the line end out.
  // In Windows-1252, "a\r\nb" gives {0, 1, CrLf} and {3, 1, None}.
  qsizetype Start;
  qsizetype Size;
  TZLineEnd End;
};

// The answer comes from Encoding alone, so the bytes must be the ones that encoding was detected
// from. The default covers both UTF-16 orders.
qsizetype MarkSize(TZTextEncoding Encoding) {
  switch (Encoding) {
    case TZTextEncoding::Ansi: return 0;
    case TZTextEncoding::Utf8: return 3;
    default: return 2;
  }
}

qsizetype UnitSize(TZTextEncoding Encoding) {
  return Encoding == TZTextEncoding::Utf16LE || Encoding == TZTextEncoding::Utf16BE ? 2 : 1;
}

// Reads one code unit, not a whole character. That is enough to find CR, LF and NUL, because a
// multi-byte UTF-8 sequence holds no byte below 0x80. Callers must keep At plus the unit size
// within Bytes.
char16_t UnitAt(const QByteArray& Bytes, qsizetype At, TZTextEncoding Encoding) {
  const auto* Data = reinterpret_cast<const uchar*>(Bytes.constData()) + At;
  switch (Encoding) {
    case TZTextEncoding::Utf16LE: return qFromLittleEndian<quint16>(Data);
    case TZTextEncoding::Utf16BE: return qFromBigEndian<quint16>(Data);
    default: return *Data;
  }
}

// The file cut into lines as the patcher cuts it (at CR LF, LF or CR), in bytes.
std::vector<TZRawLine> RawLines(const QByteArray& Bytes, TZTextEncoding Encoding) {
  const qsizetype Unit = UnitSize(Encoding);
  // Leaves out an odd last byte in UTF-16: 9 bytes with a 2-byte mark give 7 % 2 = 1, so End is 8
  // and UnitAt never reads half a unit.
  const qsizetype End = Bytes.size() - (Bytes.size() - MarkSize(Encoding)) % Unit;
  std::vector<TZRawLine> Lines;
  qsizetype Start = MarkSize(Encoding);
  qsizetype At = Start;
  while (At < End) {
    const char16_t C = UnitAt(Bytes, At, Encoding);
    if (C != u'\r' && C != u'\n') {
      At += Unit;
      continue;
    }
    TZLineEnd Kind = C == u'\n' ? TZLineEnd::Lf : TZLineEnd::Cr;
    qsizetype Next = At + Unit;
    // CR LF must count as one end, or the LF would make an empty line of its own and shift the
    // later line numbers. Next < End stops a CR in the last unit from looking past the text.
    if (C == u'\r' && Next < End && UnitAt(Bytes, Next, Encoding) == u'\n') {
      Kind = TZLineEnd::CrLf;
      Next += Unit;
    }
    Lines.push_back({Start, At - Start, Kind});
    Start = At = Next;
  }
  // A file that finishes with a line end gets no empty extra line here.
  if (Start < End) Lines.push_back({Start, End - Start, TZLineEnd::None});
  return Lines;
}

QStringConverter::Encoding QtEncoding(TZTextEncoding Encoding) {
  switch (Encoding) {
    case TZTextEncoding::Utf16LE: return QStringConverter::Utf16LE;
    case TZTextEncoding::Utf16BE: return QStringConverter::Utf16BE;
    default: return QStringConverter::Utf8;
  }
}

QByteArray EncodeText(QStringView Text, TZTextEncoding Encoding) {
  if (Encoding == TZTextEncoding::Ansi) return ToAnsi(Text);
  // Without the WriteBom flag no byte-order mark is produced. EncodePatch depends on that: it
  // encodes line by line and puts the mark at the head itself.
  QStringEncoder Encoder(QtEncoding(Encoding), QStringEncoder::Flag::Stateless);
  return Encoder.encode(Text);
}

QString DecodeText(QByteArrayView Bytes, TZTextEncoding Encoding) {
  if (Encoding == TZTextEncoding::Ansi) return FromAnsi(Bytes);
  // ConvertInitialBom keeps a U+FEFF at the start of a line, which would otherwise be dropped and
  // make IsBadLine report a valid line. Stateless turns a sequence cut off by the end of the line
  // into U+FFFD at once: in UTF-8, "b\xC3" encodes back as "b\xEF\xBF\xBD", which differs.
  QStringDecoder Decoder(QtEncoding(Encoding),
                         QStringDecoder::Flag::ConvertInitialBom | QStringDecoder::Flag::Stateless);
  return Decoder.decode(Bytes);
}

// A line whose bytes are not what its text encodes to: bytes not valid in the
// encoding, which the patcher would write back as U+FFFD once it replaces the line.
bool IsBadLine(const QByteArray& Bytes, const TZRawLine& Line, TZTextEncoding Encoding) {
  const QByteArrayView Raw = QByteArrayView(Bytes).sliced(Line.Start, Line.Size);
  return EncodeText(DecodeText(Raw, Encoding), Encoding) != Raw;
}

QString BadLineReason(qsizetype Index, const QString& Version, TZTextEncoding Encoding) {
  return QStringLiteral(
             "la ligne %1 du fichier %2 contient des octets qui ne sont pas du %3 valide : "
             "l'installateur ne pourrait pas l'écrire telle quelle")
      .arg(Index + 1)
      .arg(Version, EncodingName(Encoding));
}

// Why the patcher, reading Bytes and writing them back unchanged, gives other bytes.
QString RoundTripReason(const QByteArray& Bytes, TZTextEncoding Encoding, const QString& Version) {
  const std::vector<TZRawLine> Lines = RawLines(Bytes, Encoding);
  bool HasCrLf = false;
  for (const TZRawLine& Line : Lines) HasCrLf = HasCrLf || Line.End == TZLineEnd::CrLf;
  for (std::size_t I = 0; I < Lines.size(); ++I) {
    if (Lines[I].End != TZLineEnd::Lf && Lines[I].End != TZLineEnd::Cr) continue;
    const QString Kind =
        Lines[I].End == TZLineEnd::Lf ? QStringLiteral("LF") : QStringLiteral("CR");
    if (HasCrLf)
      return QStringLiteral(
                 "fins de ligne mélangées dans le fichier %1 : la ligne %2 finit par %3 seul, "
                 "d'autres par CR LF ; l'installateur réécrit chaque ligne avec CR LF")
          .arg(Version)
          .arg(I + 1)
          .arg(Kind);
    return QStringLiteral(
               "le fichier %1 a des fins de ligne %2 seul (dès la ligne %3) : l'installateur "
               "réécrit chaque ligne avec CR LF ; enregistrez-le avec des fins de ligne CR LF")
        .arg(Version, Kind)
        .arg(I + 1);
  }
  if (!Lines.empty() && Lines.back().End == TZLineEnd::None)
    return QStringLiteral(
               "la dernière ligne du fichier %1 (ligne %2) n'a pas de fin de ligne : "
               "l'installateur lui en ajoute une (CR LF)")
        .arg(Version)
        .arg(Lines.size());
  // From here on every line is known to end with CR LF, so invalid bytes are the next cause to
  // look for.
  for (std::size_t I = 0; I < Lines.size(); ++I)
    if (IsBadLine(Bytes, Lines[I], Encoding)) return BadLineReason(I, Version, Encoding);
  return QStringLiteral("l'installateur ne rendrait pas le fichier %1 octet pour octet")
      .arg(Version);
}

// Why a simulated patch did not give the other version: a line that differs between
// the two as bytes and that one of them holds in bytes its encoding does not allow.
QString ChangedLineReason(const QByteArray& Original, const QByteArray& Translated,
                          TZTextEncoding Encoding) {
  const std::vector<TZRawLine> A = RawLines(Original, Encoding);
  const std::vector<TZRawLine> B = RawLines(Translated, Encoding);
  for (std::size_t I = 0; I < A.size() && I < B.size(); ++I) {
    // Lines equal as bytes are passed over even when they are invalid, because the patch leaves
    // them alone and their bytes are kept.
    if (QByteArrayView(Original).sliced(A[I].Start, A[I].Size) ==
        QByteArrayView(Translated).sliced(B[I].Start, B[I].Size))
      continue;
    if (IsBadLine(Original, A[I], Encoding))
      return BadLineReason(I, QStringLiteral("d'origine"), Encoding);
    if (IsBadLine(Translated, B[I], Encoding))
      return BadLineReason(I, QStringLiteral("traduit"), Encoding);
  }
  return QStringLiteral("l'installateur ne rendrait pas ce fichier octet pour octet");
}

// Holds both texts, so one list serves the two directions. MakeTextPatches adds records in rising
// Line order and only where Old and New differ.
struct TZRecord {
  qsizetype Line;  // from 0
  QString Old;
  QString New;
};

// Lines that changed place: a changed line that takes the original text of another
// changed line. Line by line, such a file would be patched at every line between, and
// the patch would hold no translation, only the lines moved. A blank line tells no
// move: one emptied and another filled are two lines translated.
QString MovedLineReason(const std::vector<TZRecord>& Records) {
  QHash<QString, qsizetype> OldAt;
  for (const TZRecord& Record : Records)
    if (!Record.Old.trimmed().isEmpty()) OldAt.insert(Record.Old, Record.Line);
  for (const TZRecord& Record : Records) {
    const auto From = OldAt.constFind(Record.New);
    if (From == OldAt.cend()) continue;
    return QStringLiteral(
               "des lignes changent de place (la ligne %1 du fichier traduit est la ligne %2 "
               "d'origine) : un correctif corrige chaque ligne à sa place, il n'en déplace pas")
        .arg(Record.Line + 1)
        .arg(From.value() + 1);
  }
  return {};
}

// A character that Windows-1252 lacks does not come back from the round trip as itself, so the
// comparison fails.
bool FitsAnsi(QStringView Text) { return FromAnsi(ToAnsi(Text)) == Text; }

// Old and New are both tested because each patch file carries both. One arrow in a UTF-8 file
// makes the whole patch UTF-8, while accented French alone still fits Windows-1252. The label is
// not looked at here.
TZTextEncoding PatchEncodingFor(const std::vector<TZRecord>& Records, TZTextEncoding File) {
  bool Ansi = true;
  for (const TZRecord& Record : Records)
    Ansi = Ansi && FitsAnsi(Record.Old) && FitsAnsi(Record.New);
  if (Ansi) return TZTextEncoding::Ansi;
  if (File == TZTextEncoding::Utf16LE || File == TZTextEncoding::Utf16BE) return File;
  return TZTextEncoding::Utf8;
}

QString CommentLine(const QString& Label, bool Forward) {
  return QStringLiteral("// zelt-pack build : %1, %2")
      .arg(Label, Forward ? QStringLiteral("installation") : QStringLiteral("désinstallation"));
}

// The patch file's lines: header, comment, then "@n", "-old", "+new", "\" per record.
QStringList PatchLines(const std::vector<TZRecord>& Records, const QString& Label, bool Forward) {
  QStringList Lines;
  Lines.reserve(static_cast<qsizetype>(2 + 4 * Records.size()));
  Lines << u'>' + QString::number(Records.size()) << CommentLine(Label, Forward);
  for (const TZRecord& Record : Records) {
    // The number is the same in both directions, which holds because the two files have equal line
    // counts; only the texts swap sides. The mark is just the first character, so the text "--
    // note" is written as "--- note".
    Lines << u'@' + QString::number(Record.Line + 1);
    Lines << u'-' + (Forward ? Record.Old : Record.New);
    Lines << u'+' + (Forward ? Record.New : Record.Old);
    Lines << QStringLiteral("\\");
  }
  return Lines;
}

QByteArray EncodePatch(const QStringList& Lines, TZTextEncoding Encoding) {
  // Indexed by the enum's value, so the marks must stand in the order of its members.
  static const char* const KMarks[] = {"", "\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"};
  QByteArray Bytes(KMarks[static_cast<int>(Encoding)]);
  for (const QString& Line : Lines) Bytes += EncodeText(Line + QStringLiteral("\r\n"), Encoding);
  return Bytes;
}

// The patch file as the patcher reads it holds exactly the lines it was made of.
bool ReadsBack(const QByteArray& Bytes, const QStringList& Lines, TZTextEncoding Encoding) {
  // The comment line is compared like the others, so a label that the patch encoding cannot hold
  // is caught here.
  const TZTextLines Read = TZTextLines::Decode(Bytes);
  if (Read.Encoding() != Encoding || Read.Count() != Lines.size()) return false;
  for (qsizetype I = 0; I < Lines.size(); ++I)
    if (Read.Line(I) != Lines[I]) return false;
  return true;
}

// The patcher's own patch run, simulated: From's lines replaced by the records.
QByteArray Applied(const QByteArray& From, const std::vector<TZRecord>& Records, bool Forward) {
  // Works on its own decoded copy. SetLine is called for the recorded lines only, so the rest keep
  // their original bytes, invalid ones included.
  TZTextLines Lines = TZTextLines::Decode(From);
  for (const TZRecord& Record : Records)
    Lines.SetLine(Record.Line, Forward ? Record.New : Record.Old);
  return Lines.Encode();
}

}  // namespace

QString EncodingName(TZTextEncoding Encoding) {
  switch (Encoding) {
    case TZTextEncoding::Ansi: return QStringLiteral("Windows-1252");
    case TZTextEncoding::Utf8: return QStringLiteral("UTF-8");
    case TZTextEncoding::Utf16LE: return QStringLiteral("UTF-16 LE");
    case TZTextEncoding::Utf16BE: return QStringLiteral("UTF-16 BE");
  }
  return {};
}

bool HasNulCharacter(const QByteArray& Bytes) {
  // Three bytes cover the longest mark, so the whole file need not be decoded to learn its
  // encoding. UTF-16 without a mark is read as single bytes, and "a\0b\0" then has a NUL at offset
  // 1.
  const TZTextEncoding Encoding =
      TZTextLines::Decode(Bytes.first(std::min<qsizetype>(Bytes.size(), 3))).Encoding();
  const qsizetype Unit = UnitSize(Encoding);
  for (qsizetype At = MarkSize(Encoding); At + Unit <= Bytes.size(); At += Unit)
    if (UnitAt(Bytes, At, Encoding) == 0) return true;
  return false;
}

// Reason is written on each refusal and must not be null. Out is filled before the last check, so
// its content counts only when the result is true.
bool MakeTextPatches(const QByteArray& Original, const QByteArray& Translated, const QString& Label,
                     TZTextPatches& Out, QString* Reason) {
  const TZTextLines Old = TZTextLines::Decode(Original);
  const TZTextLines New = TZTextLines::Decode(Translated);
  const TZTextEncoding Encoding = Old.Encoding();
  if (New.Encoding() != Encoding) {
    *Reason = QStringLiteral(
                  "l'encodage change (%1 à l'origine, %2 dans la traduction) : l'installateur "
                  "réécrit un fichier dans l'encodage qu'il y trouve")
                  .arg(EncodingName(Encoding), EncodingName(New.Encoding()));
    return false;
  }
  // Applying a patch writes the whole file again, so each version must first survive being read
  // and written with no change at all.
  if (Old.Encode() != Original) {
    *Reason = RoundTripReason(Original, Encoding, QStringLiteral("d'origine"));
    return false;
  }
  if (New.Encode() != Translated) {
    *Reason = RoundTripReason(Translated, Encoding, QStringLiteral("traduit"));
    return false;
  }
  // Records address a line by one number in both files. Equal counts also keep New.Line(I) in
  // range in the loop below.
  if (Old.Count() != New.Count()) {
    *Reason = QStringLiteral(
                  "le nombre de lignes change (%1 à l'origine, %2 dans la traduction) : un "
                  "correctif remplace des lignes, il n'en ajoute ni n'en retire")
                  .arg(Old.Count())
                  .arg(New.Count());
    return false;
  }
  std::vector<TZRecord> Records;
  for (qsizetype I = 0; I < Old.Count(); ++I) {
    QString A = Old.Line(I), B = New.Line(I);
    if (A != B) Records.push_back({I, std::move(A), std::move(B)});
  }
  if (const QString Moved = MovedLineReason(Records); !Moved.isEmpty()) {
    *Reason = Moved;
    return false;
  }
  // Records is empty when the files are identical, or when lines with different bytes read as the
  // same text. The simulations catch changed lines that do not encode back to the other version's
  // bytes.
  if (Records.empty() || Applied(Original, Records, true) != Translated ||
      Applied(Translated, Records, false) != Original) {
    *Reason = ChangedLineReason(Original, Translated, Encoding);
    return false;
  }
  Out.FileEncoding = Encoding;
  Out.PatchEncoding = PatchEncodingFor(Records, Encoding);
  Out.LinesChanged = static_cast<int>(Records.size());
  const QStringList Forward = PatchLines(Records, Label, true);
  const QStringList Reverse = PatchLines(Records, Label, false);
  Out.Forward = EncodePatch(Forward, Out.PatchEncoding);
  Out.Reverse = EncodePatch(Reverse, Out.PatchEncoding);
  if (!ReadsBack(Out.Forward, Forward, Out.PatchEncoding) ||
      !ReadsBack(Out.Reverse, Reverse, Out.PatchEncoding)) {
    *Reason = QStringLiteral("un correctif en %1 ne peut pas porter le texte de ses lignes")
                  .arg(EncodingName(Out.PatchEncoding));
    return false;
  }
  return true;
}
