/*
 * Reads Valve's key-value text into a tree of TZKeyValue nodes and takes the folder for source
 * modifications out of it. The parser is a recursive descent: ParseBody gets keys from Next and
 * hands each to ParsePair, which calls ParseBody again for a nested section. A condition in square
 * brackets goes to TZConditionReader, which decides whether its pair is kept. All steps share the
 * read position, the line count and the first failure, and one failure makes the whole parse fail.
 */
#include "platform/ZSteamKeyValues.h"

namespace {

// Nesting deeper than this is no registry.vdf; refusing it bounds the recursion.
constexpr int KMaxDepth = 64;

// Text stands for quoted and bare words alike. Bad means that Next has already recorded what went
// wrong.
enum class TZToken { End, Text, Open, Close, Condition, Bad };

class TZKeyValuesReader {
 public:
  TZKeyValuesReader(QString Text, const QStringList& TrueConditions)
      : FText(std::move(Text)), FTrue(TrueConditions) {}

  bool Parse(TZKeyValue& Root, QString* Error) {
    // Root is emptied first, but after a failure it may hold the pairs read up to that point.
    Root = TZKeyValue{};
    Root.IsSection = true;
    const bool Ok = ParseBody(Root, 0) && FFailure.isEmpty();
    if (!Ok && Error)
      *Error = QStringLiteral("line %1: %2")
                   .arg(FLine)
                   .arg(FFailure.isEmpty() ? QStringLiteral("unexpected token") : FFailure);
    return Ok;
  }

 private:
  // The pairs of one section up to its closing brace (Depth > 0) or the end.
  bool ParseBody(TZKeyValue& Section, int Depth) {
    // The same loop serves the root and the nested sections. Depth tells which ending is right:
    // the end of the text at 0, a closing brace above 0.
    for (;;) {
      QString Key;
      switch (Next(&Key)) {
        case TZToken::End: return Depth == 0 || Fail(QStringLiteral("missing closing brace"));
        case TZToken::Close:
          return Depth > 0 || Fail(QStringLiteral("closing brace without section"));
        case TZToken::Text:
          if (!ParsePair(Section, std::move(Key), Depth)) return false;
          break;
        // A Bad token ends here too; its own message survives, because Fail keeps the first one.
        default: return Fail(QStringLiteral("key expected"));
      }
    }
  }

  bool ParsePair(TZKeyValue& Section, QString Key, int Depth) {
    TZKeyValue Pair;
    Pair.Key = std::move(Key);
    bool Keep = true;
    QString Text;
    TZToken Token = Next(&Text);
    // A condition may stand before the value or section, after it, or in both places, and then
    // both must hold.
    if (Token == TZToken::Condition) {
      Keep = Holds(Text);
      Token = Next(&Text);
    }
    if (Token == TZToken::Open) {
      // The root is depth 0, so with a limit of 64 the deepest section accepted is at depth 63.
      if (Depth + 1 >= KMaxDepth) return Fail(QStringLiteral("sections nested too deep"));
      Pair.IsSection = true;
      if (!ParseBody(Pair, Depth + 1)) return false;
    } else if (Token == TZToken::Text) {
      Pair.Value = std::move(Text);
    } else {
      return Fail(QStringLiteral("value or section expected"));
    }
    if (PeekCondition(&Text)) Keep = Keep && Holds(Text);
    // A pair whose condition does not hold is still parsed to its end, which leaves the position
    // at the next key, and is dropped only here.
    if (Keep) Section.Children.push_back(std::move(Pair));
    // PeekCondition also returns false for an unterminated condition; only FFailure tells that
    // from no condition at all.
    return FFailure.isEmpty();
  }

  // Returns false so that callers can pass the failure on in one statement.
  bool Fail(const QString& What) {
    if (FFailure.isEmpty()) FFailure = What;
    return false;
  }

  // The line feed is tested before the other blanks so that it gets counted, and a comment stops
  // in front of its own for the same reason.
  void SkipBlanksAndComments() {
    while (FPos < FText.size()) {
      const QChar C = FText[FPos];
      if (C == u'\n') {
        ++FLine;
        ++FPos;
      } else if (C.unicode() <= 32) {
        ++FPos;
      } else if (C == u'/' && FPos + 1 < FText.size() && FText[FPos + 1] == u'/') {
        while (FPos < FText.size() && FText[FPos] != u'\n') ++FPos;
      } else {
        return;
      }
    }
  }

  // Takes a token only if it starts with "["; anything else stays in place to be read as the next
  // key or brace.
  bool PeekCondition(QString* Text) {
    SkipBlanksAndComments();
    if (FPos >= FText.size() || FText[FPos] != u'[') return false;
    return Next(Text) == TZToken::Condition;
  }

  TZToken Next(QString* Text) {
    SkipBlanksAndComments();
    if (FPos >= FText.size()) return TZToken::End;
    const QChar C = FText[FPos];
    if (C == u'{') return ++FPos, TZToken::Open;
    if (C == u'}') return ++FPos, TZToken::Close;
    if (C == u'"') return Quoted(Text);
    if (C == u'[') {
      const qsizetype End = FText.indexOf(u']', FPos);
      // A condition must close on its own line; otherwise a stray "[" would swallow the pairs up
      // to some later "]".
      const qsizetype Eol = FText.indexOf(u'\n', FPos);
      if (End < 0 || (Eol >= 0 && Eol < End)) {
        Fail(QStringLiteral("unterminated condition"));
        return TZToken::Bad;
      }
      *Text = FText.mid(FPos + 1, End - FPos - 1);
      FPos = End + 1;
      return TZToken::Condition;
    }
    const qsizetype Start = FPos;
    // The first character has passed the tests above, so at least one is taken and the reader
    // moves on. A "//" inside a bare word does not start a comment: a//b is one word.
    while (FPos < FText.size()) {
      const QChar D = FText[FPos];
      if (D.unicode() <= 32 || D == u'"' || D == u'{' || D == u'}' || D == u'[') break;
      ++FPos;
    }
    *Text = FText.mid(Start, FPos - Start);
    return TZToken::Text;
  }

  TZToken Quoted(QString* Text) {
    Text->clear();
    for (++FPos; FPos < FText.size(); ++FPos) {
      const QChar C = FText[FPos];
      if (C == u'"') {
        ++FPos;
        return TZToken::Text;
      }
      if (C == u'\n') ++FLine;
      if (C == u'\\' && FPos + 1 < FText.size()) {
        const QChar E = FText[FPos + 1];
        const char16_t Resolved = E == u'\\'  ? u'\\'
                                  : E == u'"' ? u'"'
                                  : E == u'n' ? u'\n'
                                  : E == u't' ? u'\t'
                                              : 0;
        if (Resolved) {
          Text->append(QChar(Resolved));
          ++FPos;
          continue;
        }
      }
      Text->append(C);
    }
    Fail(QStringLiteral("unterminated quoted text"));
    return TZToken::Bad;
  }

  // "A||B&&!C", "($A||$B)&&!$C": "||" of "&&" of symbols, each may be negated with "!"
  // or grouped in parentheses, as Steam's own reader takes them. A condition that is no
  // such expression (unbalanced parentheses, an empty term) does not hold.
  bool Holds(const QString& Condition) const {
    TZConditionReader Reader{QStringView(Condition), FTrue};
    const bool Value = Reader.Any();
    // Any stops at the first thing it cannot use: "$A)" leaves the ")" unread, and Done then makes
    // the condition false whatever its value.
    return Reader.Done() && Value;
  }

  // Recursive descent over a condition; Failed is set at the first thing that is no
  // part of an expression, and at a nesting no registry.vdf has.
  struct TZConditionReader {
    QStringView Text;
    const QStringList& True;
    qsizetype Pos = 0;
    int Depth = 0;
    bool Failed = false;

    bool Done() {
      Skip();
      return !Failed && Pos == Text.size();
    }
    void Skip() {
      while (Pos < Text.size() && Text[Pos].unicode() <= 32) ++Pos;
    }
    bool Eat(QStringView Token) {
      Skip();
      if (!Text.sliced(Pos).startsWith(Token)) return false;
      Pos += Token.size();
      return true;
    }
    bool Any() {
      // All is called below Any, so "&&" binds tighter than "||". In both loops the next operand
      // stands before Value, because the other order would short-circuit and leave its text
      // unread.
      bool Value = All();
      while (!Failed && Eat(u"||")) Value = All() || Value;
      return Value;
    }
    bool All() {
      bool Value = One();
      while (!Failed && Eat(u"&&")) Value = One() && Value;
      return Value;
    }
    bool One() {
      // Each "!" and "(" goes one level deeper. A failure returns without lowering Depth, which
      // does no harm as nothing more is evaluated after it.
      if (++Depth > KMaxDepth) Failed = true;
      if (Failed) return false;
      bool Value = false;
      if (Eat(u"!")) {
        // Negates the next term only: "!$A&&$B" means "(!$A)&&$B".
        Value = !One();
      } else if (Eat(u"(")) {
        Value = Any();
        if (!Eat(u")")) Failed = true;
      } else {
        Value = Symbol();
      }
      --Depth;
      return Value;
    }
    bool Symbol() {
      Skip();
      const qsizetype Start = Pos;
      while (Pos < Text.size() && Text[Pos].unicode() > 32 &&
             !QStringView(u"!()|&").contains(Text[Pos]))
        ++Pos;
      // An empty term, as after the "&&" of "$A&&", ends up here.
      if (Pos == Start) {
        Failed = true;
        return false;
      }
      // The symbol is compared whole, with its "$" if it has one, so TrueConditions must hold the
      // names in that form.
      return True.contains(Text.sliced(Start, Pos - Start).toString(), Qt::CaseInsensitive);
    }
  };

  QString FText;
  // Refers to the caller's list, which must outlive the reader.
  const QStringList& FTrue;
  qsizetype FPos = 0;
  int FLine = 1;
  QString FFailure;
};

}  // namespace

const TZKeyValue* TZKeyValue::Find(QStringView Name) const {
  // When a key occurs twice, the first one is found.
  for (const TZKeyValue& Child : Children)
    if (QStringView(Child.Key).compare(Name, Qt::CaseInsensitive) == 0) return &Child;
  return nullptr;
}

bool ParseKeyValues(QByteArrayView Bytes, const QStringList& TrueConditions, TZKeyValue& Root,
                    QString* Error) {
  if (Bytes.startsWith("\xEF\xBB\xBF")) Bytes = Bytes.sliced(3);
  TZKeyValuesReader Reader(QString::fromUtf8(Bytes), TrueConditions);
  return Reader.Parse(Root, Error);
}

// Nullopt means text that does not parse, a section missing on the way, or a section where the
// value should be. An empty string means that the Steam section is there without the value, or
// with an empty one.
std::optional<QString> SourceModPathFromRegistryVdf(QByteArrayView Bytes,
                                                    const QStringList& TrueConditions) {
  TZKeyValue Root;
  if (!ParseKeyValues(Bytes, TrueConditions, Root)) return std::nullopt;
  const TZKeyValue* Node = &Root;
  for (const char16_t* Name : {u"Registry", u"HKCU", u"Software", u"Valve", u"Steam"}) {
    Node = Node->Find(QStringView(Name));
    if (!Node || !Node->IsSection) return std::nullopt;
  }
  const TZKeyValue* Value = Node->Find(u"SourceModInstallPath");
  if (!Value) return QString();
  if (Value->IsSection) return std::nullopt;
  return Value->Value;
}
