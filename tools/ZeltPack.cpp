/*
 * Runs one zelt-pack command and provides the functions that print its output. main looks up the
 * first argument in the Commands table and passes the rest to the function found, whose result
 * becomes the exit code. A missing or unknown name prints the usage, and an EZFileError becomes a
 * message and KExitFailed. Printed lines go through Print, as UTF-8 with a line feed.
 */
#include "tools/ZeltPack.h"

#include <QCoreApplication>
#include <QStringEncoder>
#include <algorithm>
#include <cstdio>
#include <map>

#include "platform/ZFileSystem.h"
#include "platform/ZProcess.h"

namespace {

struct TZCommand {
  int (*Run)(const QStringList&);
  const char* Synopsis;
};

const std::map<QString, TZCommand>& Commands() {
  static const std::map<QString, TZCommand> KCommands = {
      {QStringLiteral("patch"), {CmdPatch, "patch PATCH CIBLE"}},
      {QStringLiteral("convert"), {CmdConvert, "convert SOURCE.ini DESTINATION"}},
      {QStringLiteral("dump"), {CmdDump, "dump LISTE"}},
      {QStringLiteral("copy"), {CmdCopy, "copy SOURCE DESTINATION"}},
      {QStringLiteral("delete"), {CmdDelete, "delete FICHIER"}},
      {QStringLiteral("hash"), {CmdHash, "hash FICHIER..."}},
      {QStringLiteral("status"),
       {CmdStatus, "status [--data DOSSIER] [--game DOSSIER] [--manifest FICHIER]"}},
      {QStringLiteral("install"),
       {CmdInstall, "install [--dry-run] [--data DOSSIER] [--game DOSSIER] [--manifest FICHIER]"}},
      {QStringLiteral("uninstall"),
       {CmdUninstall,
        "uninstall [--dry-run] [--data DOSSIER] [--game DOSSIER] [--manifest FICHIER]"}},
      {QStringLiteral("demo"), {CmdDemo, "demo DOSSIER"}},
      {QStringLiteral("build"), {CmdBuild, "build ORIGINAL TRANSLATED OUT"}},
      {QStringLiteral("check"), {CmdCheck, "check [--data DOSSIER]"}},
  };
  return KCommands;
}

int GeneralUsage() {
  PrintErr(QStringLiteral("Usage : zelt-pack COMMANDE [ARGUMENTS...]"));
  PrintErr(QStringLiteral("Commandes :"));
  // The map is sorted by name, so build comes first whatever the order of the entries in the
  // table.
  for (const auto& [Name, Command] : Commands())
    PrintErr(QStringLiteral("  zelt-pack ") + QString::fromLatin1(Command.Synopsis));
  return KExitUsage;
}

}  // namespace

namespace {

// Prefix, Line in UTF-8 and a line feed, through one buffer that lives as long as the
// program: a patch or a copy prints tens of thousands of lines.
void Print(std::FILE* Stream, QByteArrayView Prefix, QStringView Line) {
  static QByteArray Buffer;
  // A UTF-16 unit takes at most 3 bytes in UTF-8. "é" after "[INFO ] " reserves 8 + 3 + 1 = 12
  // bytes and uses 11, so fwrite counts up to Out. The buffer is shared without a lock: calls must
  // not overlap.
  Buffer.resize(Prefix.size() + 3 * Line.size() + 1);
  char* Out = Buffer.data();
  Out = std::copy(Prefix.begin(), Prefix.end(), Out);
  QStringEncoder Utf8(QStringEncoder::Utf8);
  Out = Utf8.appendToBuffer(Out, Line);
  *Out++ = '\n';
  std::fwrite(Buffer.constData(), 1, static_cast<std::size_t>(Out - Buffer.constData()), Stream);
}

}  // namespace

void PrintOut(const QString& Line) { Print(stdout, {}, Line); }

void PrintErr(const QString& Line) {
  // Sends out buffered lines first, so that an error does not appear before the output that led to
  // it.
  std::fflush(stdout);
  Print(stderr, {}, Line);
}

void TZConsoleSink::WriteInfo(const QString& Line) { Print(stdout, "[INFO ] ", Line); }

// Goes to stdout like WriteInfo, which keeps the two kinds of line in order.
void TZConsoleSink::WriteError(const QString& Line) { Print(stdout, "[ERROR] ", Line); }

void PrintDialog(const QString& Message) {
  // "\n\r" counts as one break: "A\n\rB" prints two lines, with no stray CR.
  for (const QString& Line :
       QString(Message).replace(QStringLiteral("\n\r"), QStringLiteral("\n")).split(u'\n'))
    PrintErr(Line);
}

int UsageError(const QString& Synopsis) {
  PrintErr(QStringLiteral("Usage : zelt-pack ") + Synopsis);
  return KExitUsage;
}

int main(int argc, char** argv) {
  UseBinaryStdStreams();  // dump writes CR LF itself
  QCoreApplication App(argc, argv);
  QStringList Args = App.arguments().mid(1);
  // takeFirst needs a list that is not empty.
  if (Args.isEmpty()) return GeneralUsage();
  const auto Found = Commands().find(Args.takeFirst());
  if (Found == Commands().end()) return GeneralUsage();
  try {
    return Found->second.Run(Args);
  } catch (const EZFileError& Error) {
    PrintErr(Error.Message());
    return KExitFailed;
  }
}
