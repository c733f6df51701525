// zelt-pack build: the installer's complete data folder derived from two game
// folders, ORIGINAL (Duskreach 1.0 as shipped) and TRANSLATED (the same folder with
// the translation applied). Widget-free: zelt-pack and the demo generator drive it,
// and tests run it in-process.
//
// What it writes into OUT (a new or empty folder):
//   - every file that TRANSLATED adds, at its relative path ("$A" in the install
//     list with its digest, "$D" in the removal list);
//   - for every text file that the translation changes line by line, a patch file
//     and its reverse under patches\ ("$P" in both lists, tools/ZPatchMaker.h);
//   - every other file that it changes (a binary file, a text whose lines were added,
//     removed or moved, whose encoding or line ends changed: what no line patch can
//     carry), whole at its relative path, listed as an added file ("$A" with its
//     digest, "$D" in the removal list): the installation keeps the game's own file in
//     the game folder's hidden folder and the removal gives it back byte for byte;
//   - zelt_install.ini and zelt_uninstall.ini (sorted, commented), their binary forms
//     zelt_install and zelt_uninstall (made by the engine's Convert),
//     game-version.sha1, the manifest of ORIGINAL's five identifying files, and, when
//     a version label is given, zelt_version (docs/list-format.md).
//
// Whatever the installer could not do and undo exactly is refused, each with a
// French reason and the file it concerns: a file removed, a file that becomes a folder
// or the reverse, a changed identifying file, a name the lists cannot carry, a
// symbolic link (links are never followed), an empty folder, more than 255 entries.
// Then nothing is written at all.
//
// Before it says yes, the build proves its data (tools/ZBuildProof.h): the real
// installation and removal on a scratch game, compared byte for byte with TRANSLATED
// and ORIGINAL. Everything is made in a temporary folder beside OUT and renamed to
// OUT only once proven; on any failure that folder is removed and OUT stays as it
// was. Nothing is written outside OUT and that temporary folder; the two trees are
// only read.
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "patcher/game/ZDRPatcher.h"
#include "tools/ZTreeWalk.h"

enum class TZBuildPhase { Compare, Write, Install, Uninstall };

struct TZBuildProgress {
  TZBuildPhase Phase = TZBuildPhase::Compare;
  qint64 Files = 0;  // entries (Compare, Write) or list entries (Install, Uninstall)
  qint64 FilesTotal = 0;
  qint64 Bytes = 0;  // read (Compare) or written (Write)
  qint64 BytesTotal = 0;
};
using TZBuildProgressEvent = std::function<void(const TZBuildProgress&)>;

// One reason the build was refused or failed: the file concerned (relative, with
// backslashes; empty when it is about the whole build) and why, in French.
struct TZRefusal {
  QString Path;
  QString Reason;
  // "« Path » : Reason", or Reason alone.
  QString Text() const;
};

// A game file that the translation replaces whole, and why no line patch serves.
struct TZReplacedFile {
  QString Path;     // relative, with backslashes
  qint64 Size = 0;  // the translated file's
  QString Why;      // French
};

struct TZBuildSummary {
  int FilesAdded = 0;
  qint64 BytesAdded = 0;
  std::vector<TZReplacedFile> Replaced;  // sorted by path
  qint64 BytesReplaced = 0;
  int FilesPatched = 0;
  int LinesChanged = 0;
  int FilesUnchanged = 0;
};

class TZDataBuilder {
 public:
  // Version: the translation's version label, written to OUT's "zelt_version" (a label
  // that IsVersionLabel accepts); empty: none, the program then names the translation
  // by the digest of its install list.
  TZDataBuilder(const QString& Original, const QString& Translated, const QString& Out,
                const QString& Version = QString());
  ~TZDataBuilder();
  TZDataBuilder(const TZDataBuilder&) = delete;
  TZDataBuilder& operator=(const TZDataBuilder&) = delete;

  // Called on the caller's thread, often: throttle before printing.
  TZBuildProgressEvent& OnProgress() { return FOnProgress; }

  // True when OUT was written and proven; otherwise Refusals() says why and OUT is
  // as it was. Runs once.
  bool Build();

  const std::vector<TZRefusal>& Refusals() const { return FRefusals; }
  const TZBuildSummary& Summary() const { return FSummary; }

 private:
  struct TZPlan;

  bool CheckFolders();
  bool Compare();
  void InBoth(const TZTreeEntry& Original, const TZTreeEntry& Translated,
              const TZBytesReadEvent& OnRead);
  void OnlyInOriginal(const TZTreeEntry& Original, const QSet<QString>& Filled);
  void OnlyInTranslated(const TZTreeEntry& Translated, const QSet<QString>& Filled);
  void CompareFiles(const TZTreeEntry& Original, const TZTreeEntry& Translated,
                    const TZBytesReadEvent& OnRead);
  void Replace(const TZTreeEntry& Translated, const QString& Why);
  void CheckNames();
  void CheckWhole();
  bool Write(const QString& Data);
  bool Prove(const QString& Data, const QString& Scratch);
  bool Commit(const QString& Data);
  void Refuse(const QString& Path, const QString& Reason);
  void Progress(TZBuildPhase Phase, qint64 Files, qint64 FilesTotal, qint64 Bytes,
                qint64 BytesTotal);

  QString FOriginal;
  QString FTranslated;
  QString FOut;
  QString FVersionLabel;
  TZBuildProgressEvent FOnProgress;
  std::vector<TZRefusal> FRefusals;
  TZBuildSummary FSummary;
  std::unique_ptr<TZPlan> FPlan;
  TZGameVersion FVersion;  // ORIGINAL's five files with their digests
};
