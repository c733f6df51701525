#include "patcher/text/ZIniFile.h"

#include <QStringDecoder>

#include "util/ZCodePage.h"

namespace {

QString Decode(QByteArrayView Bytes) {
  if (Bytes.startsWith("\xEF\xBB\xBF"))
    return QStringDecoder(QStringDecoder::Utf8).decode(Bytes.sliced(3));
  if (Bytes.startsWith("\xFF\xFE"))
    return QStringDecoder(QStringDecoder::Utf16LE).decode(Bytes.sliced(2));
  if (Bytes.startsWith("\xFE\xFF"))
    return QStringDecoder(QStringDecoder::Utf16BE).decode(Bytes.sliced(2));
  return FromAnsi(Bytes);
}

// Blanks are the characters up to the space (tab, CR and the like); a no-break space
// is text, as for the Windows reader.
QStringView TrimBlanks(QStringView Text) {
  qsizetype Begin = 0, End = Text.size();
  while (Begin < End && Text[Begin].unicode() <= 32) ++Begin;
  while (End > Begin && Text[End - 1].unicode() <= 32) --End;
  return Text.sliced(Begin, End - Begin);
}

QString Fold(QStringView Name) { return TrimBlanks(Name).toString().toCaseFolded(); }

bool IsQuote(QChar C) { return C == u'"' || C == u'\''; }

bool Quoted(QStringView Value) {
  return Value.size() >= 2 && IsQuote(Value.front()) && Value.back() == Value.front();
}

}  // namespace

TZIniFile::TZIniFile(QByteArrayView Bytes) {
  const QString Text = Decode(Bytes);
  TZKeys* Current = nullptr;  // keys before any section, or in a repeated one, go nowhere
  qsizetype Start = 0;
  // A text that ends in a line end gets one last pass over an empty line, which ParseLine ignores.
  // Without a final line end, Start moves to size + 1 and the loop stops.
  while (Start <= Text.size()) {
    qsizetype End = Start;
    while (End < Text.size() && Text[End] != u'\n' && Text[End] != u'\r') ++End;
    ParseLine(QStringView(Text).sliced(Start, End - Start), Current);
    // CR LF counts as one line end; a lone CR or LF ends a line by itself.
    if (End + 1 < Text.size() && Text[End] == u'\r' && Text[End + 1] == u'\n') ++End;
    Start = End + 1;
  }
}

void TZIniFile::ParseLine(QStringView Line, TZKeys*& Current) {
  Line = TrimBlanks(Line);
  if (Line.isEmpty() || Line.front() == u';') return;
  // A section's name runs to the last "]" of its line ("[a]b]" is "a]b"); a line that
  // opens with "[" but has no "]" is no header: it is read as a key line of the
  // section it is in.
  if (const qsizetype Close = Line.lastIndexOf(u']'); Line.front() == u'[' && Close > 0) {
    const auto [It, Added] = FSections.try_emplace(Fold(Line.sliced(1, Close - 1)));
    Current = Added ? &It->second : nullptr;
    return;
  }
  const qsizetype Equal = Line.indexOf(u'=');
  if (!Current || Equal <= 0) return;
  const QString Key = Fold(Line.first(Equal));
  if (Key.isEmpty()) return;
  QStringView Value = TrimBlanks(Line.sliced(Equal + 1));
  if (Quoted(Value)) Value = Value.sliced(1, Value.size() - 2);
  Current->try_emplace(Key, Value.toString());
}

bool TZIniFile::SectionExists(const QString& Section) const {
  return FSections.count(Fold(Section)) != 0;
}

QString TZIniFile::ReadString(const QString& Section, const QString& Key,
                              const QString& Default) const {
  const auto S = FSections.find(Fold(Section));
  if (S == FSections.end()) return Default;
  const auto K = S->second.find(Fold(Key));
  return K == S->second.end() ? Default : K->second;
}

qint32 TZIniFile::ReadInteger(const QString& Section, const QString& Key, qint32 Default) const {
  // A missing key gives an empty text, which toInt rejects just as it does an overflow, so Default
  // comes back.
  const QString Text = ReadString(Section, Key, QString());
  bool Ok = false;
  const qint32 Value = Text.toInt(&Ok, 10);
  return Ok ? Value : Default;
}

bool IniValueText(const QString& Value, QString& Text) {
  if (Value.contains(u'\n') || Value.contains(u'\r')) return false;
  // A value already in quotes needs a second pair: "q" is written as ""q"", and the reader strips
  // only the outer one.
  const bool Wrap = TrimBlanks(Value).size() != Value.size() || Quoted(Value);
  Text = Wrap ? u'"' + Value + u'"' : Value;
  return true;
}
