// The record of the installed translation: what a later removal needs, kept in the
// game folder's hidden folder (patcher/game/ZWalkJournal.h) for as long as the
// translation is installed, so that it can be removed without its archive and
// replaced by another version in one walk.
//
// Two kinds of files of the hidden folder make it:
//   "record"      the translation's identity (its version label and the digest of its
//                 install list) and its removal list: each added file with its digest,
//                 each patched text file with the digest of its reverse patch, of the
//                 file as the installation left it and, where the installation started
//                 from the game's own file, as the game ships it;
//   "p<SHA-1>"    each reverse patch, named by its digest, so that two versions that
//                 patch a file the same way share it;
//   "o<SHA-1>"    each game file that the installation replaced by a file of the
//                 translation, as the game ships it, named by its digest: a second name
//                 of the file (a hard link), a copy only on a volume without them. The
//                 record names it ("restore" lines) and the removal gives it back.
// Added files are never copied: a removal only deletes them. An installation writes
// these files as steps of its journal (the patches first, then the record, each
// renamed into place), a removal removes them the same way, so that a crash leaves
// the old record or the new one, never a part of one. The format is in
// docs/walk-journal.md.
//
// The hidden folder is outside input: the reader refuses whatever a list could not
// have produced, as the journal's reader does.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <map>
#include <set>
#include <optional>

#include "patcher/text/ZTPTypes.h"

inline constexpr char16_t KWalkRecordName[] = u"record";
// A record longer than this is not the program's (255 entries take about 60 KiB).
inline constexpr qint64 KWalkRecordLimit = 1024 * 1024;
// A version label's length, in characters.
inline constexpr int KVersionLabelLimit = 40;

// Which translation: the label that zelt-pack build was given (empty when none) and
// the SHA-1 of its install list, which tells two versions apart whatever they are
// called.
struct TZTranslationIdentity {
  QString Version;
  QString ListDigest;

  bool Known() const { return !ListDigest.isEmpty(); }
  bool SameAs(const TZTranslationIdentity& Other) const {
    return ListDigest.compare(Other.ListDigest, Qt::CaseInsensitive) == 0;
  }
  // The label, else the first 12 digits of the digest.
  QString Label() const;
  // Label() as the player reads it beside Other's: where both carry the same label
  // but are different builds, the digest's first digits follow in parentheses.
  QString LabelBeside(const TZTranslationIdentity& Other) const;
};

// A label that the record and the data folder may carry: 1 to KVersionLabelLimit
// characters, no control character, no blank at either end.
bool IsVersionLabel(const QString& Label);

struct TZWalkRecord {
  TZTranslationIdentity Identity;
  // The removal list of the installed translation, as a list gives it ("$D" and "$P"
  // entries, paths with backslashes), but for each "$P" entry's PatchFile, which is its
  // reverse patch's name in the hidden folder (RecordPatchName), and FileSHA1, which
  // is the digest of the file as the installation left it; and a "$R" entry for each
  // game file that the installation replaced (patcher/game/ZListEntry.h).
  TZTPFileHeaderArr Entries;

  QByteArray Format() const;
  // nullopt for a record that is cut, of another version, larger than
  // KWalkRecordLimit, not UTF-8, or holding what an installation could not have
  // written (an unsafe path, a path in the hidden folder under any spelling or that
  // Windows would read otherwise: KeptPathPlace, patcher/game/ZListEntry.h; a control
  // character, a digest that is not 40 hexadecimal digits, a deletion without its
  // digest, a name that Windows-1252 cannot carry, more than 255 entries): such a
  // record is never acted upon.
  static std::optional<TZWalkRecord> Parse(const QByteArray& Text);
};

// The game files that an installation replaced, kept in the hidden folder: the digest of
// each as the game ships it, by its list path (KeptKey).
using TZKeptOriginals = std::map<QString, QString>;
// A list path as TZKeptOriginals knows it: "/" between names, letter case folded.
QString KeptKey(const QString& ListPath);
// The originals that a record's "$R" entries keep.
TZKeptOriginals KeptOriginalsOf(const TZTPFileHeaderArr& Entries);
// The files that a record's "$D" entries name: files of the installed translation, by
// KeptKey, which no installation takes for the game's own.
std::set<QString> AddedFilesOf(const TZTPFileHeaderArr& Entries);

// The record of an installation just done: Removal (the archive's removal list) with
// each patched file's digest as the installation left it in GameDir, the added files'
// digests (from Install, the install list, where Removal lacks them), the patches named
// as the hidden folder keeps them, and a "$R" entry (before them) for each added file whose
// game file Kept keeps, in place of what Removal says of that path. A deletion whose
// digest neither list gives is left out: the record deletes no file that it does not know
// by its content. Reads each patched and each replaced file; throws EZFileError when one
// cannot be read.
TZWalkRecord RecordOfInstallation(const TZTranslationIdentity& Identity,
                                  const TZTPFileHeaderArr& Removal,
                                  const TZTPFileHeaderArr& Install, const QString& GameDir,
                                  const TZKeptOriginals& Kept = {});

// The name in the hidden folder of the reverse patch whose SHA-1 is Digest.
QString RecordPatchName(const QString& Digest);
// The name in the hidden folder of the kept game file whose SHA-1 is Digest.
QString KeptOriginalName(const QString& Digest);
// The record and its patches: the names of the hidden folder that stay there while the
// translation is installed.
bool IsRecordFileName(const QString& Name);

// The record of GameDir (ending with a separator). nullopt when there is none, or
// when it cannot be read or is refused (*Damaged then true): by Parse, or because a
// deletion of it may name one of GameFiles (list paths: the files that identify the
// game version, which no removal deletes, patcher/game/ZListEntry.h MayNameFile).
// Throws nothing.
std::optional<TZWalkRecord> ReadWalkRecord(const QString& GameDir, const QStringList& GameFiles,
                                           bool* Damaged);
// The hidden folder of GameDir holds kept game files ("o<SHA-1>"); throws nothing.
bool HoldsKeptOriginals(const QString& GameDir);
// The record's path in GameDir.
QString WalkRecordPath(const QString& GameDir);

// The sentence that names a damaged record, with what to do.
QString DamagedRecordMessage(const QString& GameDir);
