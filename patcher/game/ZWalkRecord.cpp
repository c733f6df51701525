#include "patcher/game/ZWalkRecord.h"

#include <QHash>
#include <algorithm>
#include <QRegularExpression>

#include "hash/ZHash.h"
#include "patcher/game/ZListEntry.h"
#include "patcher/game/ZWalkJournal.h"
#include "patcher/game/ZWalkText.h"
#include "platform/ZFileSystem.h"
#include "platform/ZResolvePath.h"
#include "util/ZCodePage.h"

namespace {

// Version 2 adds the game files that the installation replaced ("restore" lines);
// version 1, which has none, is read as ever.
const QByteArray KMagic = "zelt-record 2";
const QByteArray KMagicFirst = "zelt-record 1";
const QByteArray KEnd = "end";
constexpr int KShortDigest = 12;
constexpr int KMaxEntries = 255;

bool IsDigest(const QString& Text) {
  static const QRegularExpression KHex(QStringLiteral("^[0-9a-f]{40}$"));
  return KHex.match(Text).hasMatch();
}

bool IsDigestOrNull(const QString& Text) { return IsNullText(Text) || IsDigest(Text); }

// A game file's path as the record writes it ("/" between names) that a list could
// have named: a game file's (KeptPathPlace, outside the hidden folder under any
// spelling), carried by Windows-1252 in at most 255 bytes.
bool IsRecordPath(const QString& Path) {
  if (KeptPathPlace(Path) != TZKeptPath::Game) return false;
  const QByteArray Ansi = ToAnsi(Path);
  return Ansi.size() <= 255 && FromAnsi(Ansi) == Path;
}

template <int Capacity>
void Store(TZTPShortString<Capacity>& Field, const QString& Text) {
  Field.Assign(ToAnsi(Text));
}

// The fields of a line, split at single spaces; the last one takes the rest.
QStringList Fields(const QString& Line, int Count) {
  QStringList Parts;
  qsizetype Start = 0;
  for (int I = 0; I + 1 < Count; ++I) {
    const qsizetype Space = Line.indexOf(u' ', Start);
    if (Space < 0) return {};
    Parts << Line.mid(Start, Space - Start);
    Start = Space + 1;
  }
  Parts << Line.mid(Start);
  return Parts;
}

// Whether a deletion of the record may name one of Files (list paths).
bool DeletesAnyOf(const TZWalkRecord& Record, const QStringList& Files) {
  for (const TZTPFileHeader& Entry : Record.Entries) {
    if (EntryKind(Entry) != TZEntryKind::Delete) continue;
    for (const QString& File : Files)
      if (MayNameFile(EntryText(Entry.FFile), File)) return true;
  }
  return false;
}

}  // namespace

QString TZTranslationIdentity::Label() const {
  return Version.isEmpty() ? ListDigest.left(KShortDigest) : Version;
}

QString TZTranslationIdentity::LabelBeside(const TZTranslationIdentity& Other) const {
  if (Version.isEmpty() || Version != Other.Version || SameAs(Other)) return Label();
  return QStringLiteral("%1 (%2)").arg(Version, ListDigest.left(KShortDigest));
}

bool IsVersionLabel(const QString& Label) {
  if (Label.isEmpty() || Label.size() > KVersionLabelLimit) return false;
  if (Label.front().isSpace() || Label.back().isSpace()) return false;
  return IsPlainText(Label.toUtf8());
}

QByteArray TZWalkRecord::Format() const {
  QByteArray Text = KMagic + '\n';
  Text += Identity.Version.isEmpty() ? QByteArray("version\n")
                                     : "version " + Identity.Version.toUtf8() + '\n';
  Text += "list " + Identity.ListDigest.toLower().toUtf8() + '\n';
  for (const TZTPFileHeader& Entry : Entries) {
    const QByteArray Path = SlashedPath(EntryText(Entry.FFile)).toUtf8();
    switch (EntryKind(Entry)) {
      case TZEntryKind::Delete:
        Text += "delete " + EntryText(Entry.FileSHA1).toUtf8() + ' ' + Path + '\n';
        break;
      case TZEntryKind::Patch:
        Text += "patch " + EntryText(Entry.PatchFileSHA1).toUtf8() + ' ' +
                EntryText(Entry.FileSHA1).toUtf8() + ' ' +
                EntryText(Entry.FilePatchedSHA1).toUtf8() + ' ' + Path + '\n';
        break;
      case TZEntryKind::Restore:
        Text += "restore " + EntryText(Entry.FilePatchedSHA1).toUtf8() + ' ' +
                EntryText(Entry.FileSHA1).toUtf8() + ' ' + Path + '\n';
        break;
      case TZEntryKind::Add:
      case TZEntryKind::Other: break;  // nothing a removal acts on
    }
  }
  return Text + KEnd + '\n';
}

std::optional<TZWalkRecord> TZWalkRecord::Parse(const QByteArray& Text) {
  if (!Text.endsWith('\n') || Text.size() > KWalkRecordLimit) return std::nullopt;
  const QList<QByteArray> Lines = Text.chopped(1).split('\n');
  if (Lines.size() < 4 || (Lines.first() != KMagic && Lines.first() != KMagicFirst) ||
      Lines.last() != KEnd)
    return std::nullopt;
  const bool Restores = Lines.first() == KMagic;
  for (const QByteArray& Line : Lines)
    if (!IsPlainText(Line)) return std::nullopt;
  TZWalkRecord Record;
  const QString Version = QString::fromUtf8(Lines[1]);
  if (Version != u"version") {
    if (!Version.startsWith(u"version ")) return std::nullopt;
    Record.Identity.Version = Version.mid(8);
    if (!IsVersionLabel(Record.Identity.Version)) return std::nullopt;
  }
  const QString List = QString::fromUtf8(Lines[2]);
  if (!List.startsWith(u"list ") || !IsDigest(List.mid(5))) return std::nullopt;
  Record.Identity.ListDigest = List.mid(5);
  if (Lines.size() - 4 > KMaxEntries) return std::nullopt;
  for (qsizetype I = 3; I + 1 < Lines.size(); ++I) {
    const QString Line = QString::fromUtf8(Lines[I]);
    TZTPFileHeader Entry;
    QString Path;
    if (Line.startsWith(u"delete ")) {
      const QStringList Parts = Fields(Line.mid(7), 2);
      // A deletion is known by its file's content: without it, any file of that name
      // would go.
      if (Parts.size() != 2 || !IsDigest(Parts[0])) return std::nullopt;
      Store(Entry.Tag, QStringLiteral("$D"));
      Store(Entry.FileSHA1, Parts[0]);
      Store(Entry.PatchFile, QStringLiteral("null"));
      Store(Entry.PatchFileSHA1, QStringLiteral("null"));
      Store(Entry.FilePatchedSHA1, QStringLiteral("null"));
      Path = Parts[1];
    } else if (Line.startsWith(u"patch ")) {
      const QStringList Parts = Fields(Line.mid(6), 4);
      if (Parts.size() != 4 || !IsDigest(Parts[0]) || !IsDigestOrNull(Parts[1]) ||
          !IsDigestOrNull(Parts[2]))
        return std::nullopt;
      Store(Entry.Tag, QStringLiteral("$P"));
      Store(Entry.PatchFile, RecordPatchName(Parts[0]));
      Store(Entry.PatchFileSHA1, Parts[0]);
      Store(Entry.FileSHA1, Parts[1]);
      Store(Entry.FilePatchedSHA1, Parts[2]);
      Path = Parts[3];
    } else if (Restores && Line.startsWith(u"restore ")) {
      const QStringList Parts = Fields(Line.mid(8), 3);
      if (Parts.size() != 3 || !IsDigest(Parts[0]) || !IsDigest(Parts[1])) return std::nullopt;
      Store(Entry.Tag, QStringLiteral("$R"));
      Store(Entry.PatchFile, KeptOriginalName(Parts[0]));
      Store(Entry.PatchFileSHA1, Parts[0]);
      Store(Entry.FileSHA1, Parts[1]);
      Store(Entry.FilePatchedSHA1, Parts[0]);
      Path = Parts[2];
    } else {
      return std::nullopt;
    }
    if (!IsRecordPath(Path)) return std::nullopt;
    Store(Entry.FFile, QString(Path).replace(u'/', u'\\'));
    Record.Entries.push_back(Entry);
  }
  return Record;
}

TZWalkRecord RecordOfInstallation(const TZTranslationIdentity& Identity,
                                  const TZTPFileHeaderArr& Removal,
                                  const TZTPFileHeaderArr& Install, const QString& GameDir,
                                  const TZKeptOriginals& Kept) {
  TZWalkRecord Record;
  Record.Identity = Identity;
  // The game files that the translation replaced come first: whatever the removal list
  // says of them, the removal gives them back.
  for (const TZTPFileHeader& Entry : Install) {
    if (!IsSafeEntry(Entry) || EntryKind(Entry) != TZEntryKind::Add) continue;
    const auto Original = Kept.find(KeptKey(EntryText(Entry.FFile)));
    if (Original == Kept.end()) continue;
    // The list's digest, which the copy proved on the bytes it wrote; read where it has none.
    const QString Listed = EntryText(Entry.FileSHA1);
    const QString Installed =
        IsNullText(Listed)
            ? TZSHA1().HashFile(ResolvePath(GameDir, EntryText(Entry.FFile), TZLinks::Refuse).Path)
            : Listed.toLower();
    TZTPFileHeader Restore;
    Store(Restore.Tag, QStringLiteral("$R"));
    Restore.FFile = Entry.FFile;
    Store(Restore.PatchFile, KeptOriginalName(Original->second));
    Store(Restore.PatchFileSHA1, Original->second);
    Store(Restore.FileSHA1, Installed);
    Store(Restore.FilePatchedSHA1, Original->second);
    Record.Entries.push_back(Restore);
  }
  // An added file's digest, where the removal list lacks it, is the install list's.
  QHash<QString, QString> Added;
  for (const TZTPFileHeader& Entry : Install)
    if (EntryKind(Entry) == TZEntryKind::Add)
      Added.insert(SlashedPath(EntryText(Entry.FFile)).toCaseFolded(), EntryText(Entry.FileSHA1));
  for (const TZTPFileHeader& Listed : Removal) {
    if (!IsSafeEntry(Listed)) continue;
    TZTPFileHeader Entry = Listed;
    const QString File = EntryText(Entry.FFile);
    if (Kept.count(KeptKey(File))) continue;  // given back, not deleted
    switch (EntryKind(Entry)) {
      case TZEntryKind::Delete:
        if (IsNullText(EntryText(Entry.FileSHA1)))
          Store(Entry.FileSHA1,
                Added.value(SlashedPath(File).toCaseFolded(), QStringLiteral("null")));
        // A file that the installation did not add, known by its name alone, stays out:
        // the record deletes only what it knows by its content.
        if (IsNullText(EntryText(Entry.FileSHA1))) continue;
        break;
      case TZEntryKind::Patch: {
        // The file as installed; the removal gives back the game's own file exactly
        // where the installation left exactly what the list says.
        const QString Digest = TZSHA1().HashFile(ResolvePath(GameDir, File, TZLinks::Refuse).Path);
        if (Digest.compare(EntryText(Listed.FileSHA1), Qt::CaseInsensitive) != 0)
          Store(Entry.FilePatchedSHA1, QStringLiteral("null"));
        Store(Entry.FileSHA1, Digest);
        Store(Entry.PatchFile, RecordPatchName(EntryText(Entry.PatchFileSHA1)));
        break;
      }
      case TZEntryKind::Add:
      case TZEntryKind::Restore:
      case TZEntryKind::Other: continue;
    }
    Record.Entries.push_back(Entry);
  }
  return Record;
}

QString RecordPatchName(const QString& Digest) { return u'p' + Digest.toLower(); }

QString KeptOriginalName(const QString& Digest) { return u'o' + Digest.toLower(); }

bool IsRecordFileName(const QString& Name) {
  return Name == QString::fromUtf16(KWalkRecordName) ||
         (Name.size() == 41 && (Name.front() == u'p' || Name.front() == u'o') &&
          IsDigest(Name.mid(1)));
}

QString KeptKey(const QString& ListPath) { return SlashedPath(ListPath).toCaseFolded(); }

TZKeptOriginals KeptOriginalsOf(const TZTPFileHeaderArr& Entries) {
  TZKeptOriginals Kept;
  for (const TZTPFileHeader& Entry : Entries)
    if (EntryKind(Entry) == TZEntryKind::Restore && IsSafeEntry(Entry))
      Kept[KeptKey(EntryText(Entry.FFile))] = EntryText(Entry.FilePatchedSHA1).toLower();
  return Kept;
}

std::set<QString> AddedFilesOf(const TZTPFileHeaderArr& Entries) {
  std::set<QString> Added;
  for (const TZTPFileHeader& Entry : Entries)
    if (EntryKind(Entry) == TZEntryKind::Delete && IsSafeEntry(Entry))
      Added.insert(KeptKey(EntryText(Entry.FFile)));
  return Added;
}

bool HoldsKeptOriginals(const QString& GameDir) {
  TZConfinement Confined(GameDir);
  if (HiddenFolderState(GameDir) != TZHiddenFolder::Folder) return false;
  QStringList Names;
  if (!FileSystem().ListFolder(WalkFolderOf(GameDir), &Names, nullptr)) return true;  // unknown
  return std::any_of(Names.begin(), Names.end(), [](const QString& Name) {
    return Name.startsWith(u'o') && IsRecordFileName(Name);
  });
}

QString WalkRecordPath(const QString& GameDir) {
  return WalkFolderOf(GameDir) + QString::fromUtf16(KWalkRecordName);
}

std::optional<TZWalkRecord> ReadWalkRecord(const QString& GameDir, const QStringList& GameFiles,
                                           bool* Damaged) {
  *Damaged = false;
  // The hidden folder is outside input: nothing in it is followed, and the record is
  // read no further than a record can be long.
  TZConfinement Confined(GameDir);
  if (HiddenFolderState(GameDir) != TZHiddenFolder::Folder) return std::nullopt;
  const QString Path = WalkRecordPath(GameDir);
  const TZNameKind Kind = FileSystem().NameKind(Path);
  if (Kind == TZNameKind::None) return std::nullopt;
  std::optional<TZWalkRecord> Record;
  try {
    bool TooLarge = false;
    const QByteArray Text =
        Kind == TZNameKind::File ? ReadWholeFile(Path, KWalkRecordLimit, &TooLarge) : QByteArray();
    if (Kind == TZNameKind::File && !TooLarge) Record = TZWalkRecord::Parse(Text);
  } catch (const EZFileError&) {
    Record.reset();
  }
  if (Record && DeletesAnyOf(*Record, GameFiles)) Record.reset();
  *Damaged = !Record;
  return Record;
}

QString DamagedRecordMessage(const QString& GameDir) {
  return WalkText(TZWalkText::DamagedRecord, WalkRecordPath(GameDir));
}
