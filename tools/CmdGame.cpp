// zelt-pack hash, status, install and uninstall: the program's own steps over the
// game patcher, with its messages and log lines on the console.
#include <QDir>
#include <QFileInfo>
#include <memory>

#include "hash/ZHash.h"
#include "patcher/game/ZDRPatcher.h"
#include "platform/ZFileSystem.h"
#include "report/ZReport.h"
#include "tools/ZeltPack.h"

namespace {

const char* const KGameSynopsis = "%1 [--data DOSSIER] [--game DOSSIER]";

QString Synopsis(const char* Command) {
  return QString::fromLatin1(KGameSynopsis).arg(QString::fromLatin1(Command));
}

// The program's dialog texts break lines with "\n\r"; a console wants "\n".
void PrintDialog(const QString& Message) {
  for (const QString& Line :
       QString(Message).replace(QStringLiteral("\n\r"), QStringLiteral("\n")).split(u'\n'))
    PrintErr(Line);
}

QString YesNo(bool Value) { return Value ? QStringLiteral("oui") : QStringLiteral("non"); }

struct TZGameOptions {
  QString Data;
  QString Game;
};

bool ParseOptions(const QStringList& Args, TZGameOptions& Options) {
  for (qsizetype I = 0; I < Args.size(); I += 2) {
    const bool IsData = Args[I] == QLatin1String("--data");
    if ((!IsData && Args[I] != QLatin1String("--game")) || I + 1 >= Args.size() ||
        Args[I + 1].isEmpty())
      return false;
    QString& Value = IsData ? Options.Data : Options.Game;
    if (!Value.isEmpty()) return false;  // given twice
    Value = QFileInfo(Args[I + 1]).absoluteFilePath();
  }
  return true;
}

// Creates the game patcher and runs the program's start-up check. The Steam lookup
// is the default of --game only: with --game a missing Steam is no failure.
std::unique_ptr<TZDRPatcher> StartUp(const TZGameOptions& Options) {
  auto Patcher = Options.Data.isEmpty() ? std::make_unique<TZDRPatcher>()
                                        : std::make_unique<TZDRPatcher>(Options.Data);
  TZDRPatcherError Code = 0;
  QString File;
  Patcher->OnCheckRequirementsError() = [&](TZDRPatcher*, TZDRPatcherError E, const QString& F) {
    Code = E;
    File = F;
  };
  if (!Patcher->CheckRequirements() && !(Code == 1002 && !Options.Game.isEmpty())) {
    const QString Message = DRPatcherErrorMessage(Code);
    PrintDialog(Code == 1000 || Code == 1001 ? FillTemplate(Message, {FileNameOf(File)}) : Message);
    return nullptr;
  }
  Patcher->OnCheckRequirementsError() = nullptr;
  if (!Options.Game.isEmpty()) Patcher->SetDRDir(QDir::toNativeSeparators(Options.Game));
  return Patcher;
}

class TZConsoleSink final : public TZReportSink {
 public:
  void WriteInfo(const QString& Line) override { PrintOut(QStringLiteral("[INFO ] ") + Line); }
  void WriteError(const QString& Line) override {
    ++FErrors;
    PrintOut(QStringLiteral("[ERROR] ") + Line);
  }
  void Refresh() override {}
  int Errors() const { return FErrors; }

 private:
  int FErrors = 0;
};

enum class TZWalk { Install, Uninstall };

int RunWalk(const QStringList& Args, TZWalk Walk) {
  const bool Install = Walk == TZWalk::Install;
  TZGameOptions Options;
  if (!ParseOptions(Args, Options)) return UsageError(Synopsis(Install ? "install" : "uninstall"));
  const std::unique_ptr<TZDRPatcher> Patcher = StartUp(Options);
  if (!Patcher) return KExitFailed;
  const QString Game = Patcher->DuskreachDir();
  if (!Patcher->IsDRValidDir(Game)) {
    PrintErr(QStringLiteral("Le dossier « %1 » ne contient pas Duskreach 1.0 : %2 impossible.")
                 .arg(Game, Install ? QStringLiteral("installation")
                                    : QStringLiteral("désinstallation")));
    return KExitFailed;
  }
  const bool Patched = Patcher->IsDRPatched();
  if (Install == Patched) {
    PrintErr(Install ? QStringLiteral("La traduction est déjà installée dans « %1 » : rien à "
                                      "installer.")
                           .arg(Game)
                     : QStringLiteral("La traduction n'est pas installée dans « %1 » : rien à "
                                      "désinstaller.")
                           .arg(Game));
    return KExitFailed;
  }
  if (!(Install ? Patcher->CheckInstall() : Patcher->CheckUninstall())) {
    PrintDialog(CorruptedDataMessage());
    return KExitFailed;
  }
  TZConsoleSink Sink;
  TZReport Report(Sink);
  Report.Attach(Patcher->TextPatcher());
  try {
    Install ? Patcher->Patch() : Patcher->UnPatch();
  } catch (const EZFileError& Error) {
    Report.UnexpectedError(Error.Message());
  }
  return Sink.Errors() > 0 ? KExitFailed : KExitOk;
}

// sha1sum's form: a name holding a backslash or a line feed is escaped and the
// line starts with a backslash.
QString HashLine(const QString& Digest, const QString& Name) {
  if (!Name.contains(u'\\') && !Name.contains(u'\n')) return Digest + QStringLiteral("  ") + Name;
  QString Escaped = Name;
  Escaped.replace(u'\\', QStringLiteral("\\\\")).replace(u'\n', QStringLiteral("\\n"));
  return u'\\' + Digest + QStringLiteral("  ") + Escaped;
}

}  // namespace

int CmdHash(const QStringList& Args) {
  if (Args.isEmpty()) return UsageError(QStringLiteral("hash FICHIER..."));
  int Status = KExitOk;
  TZSHA1 Hasher;
  for (const QString& File : Args) {
    try {
      PrintOut(HashLine(Hasher.HashFile(File), File));
    } catch (const EZFileError& Error) {
      PrintErr(Error.Message());
      Status = KExitFailed;
    }
  }
  return Status;
}

int CmdStatus(const QStringList& Args) {
  TZGameOptions Options;
  if (!ParseOptions(Args, Options)) return UsageError(Synopsis("status"));
  const std::unique_ptr<TZDRPatcher> Patcher = StartUp(Options);
  if (!Patcher) return KExitFailed;
  const bool Valid = Patcher->IsDRValidDir(Patcher->DuskreachDir());
  PrintOut(QStringLiteral("Dossier du jeu : ") + Patcher->DuskreachDir());
  PrintOut(QStringLiteral("Version 1.0 : ") + YesNo(Valid));
  PrintOut(QStringLiteral("Traduction installée : ") + YesNo(Patcher->IsDRPatched()));
  return Valid ? KExitOk : KExitFailed;
}

int CmdInstall(const QStringList& Args) { return RunWalk(Args, TZWalk::Install); }

int CmdUninstall(const QStringList& Args) { return RunWalk(Args, TZWalk::Uninstall); }
