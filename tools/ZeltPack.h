// zelt-pack: the translation team's command-line tool over the installer's engine.
// Each command takes the arguments that follow its name and returns the exit
// status: 0 success, 1 when the command reported an error, 2 for wrong usage.
#pragma once

#include <QString>
#include <QStringList>

#include "patcher/report/ZReport.h"

constexpr int KExitOk = 0;
constexpr int KExitFailed = 1;
constexpr int KExitUsage = 2;

int CmdPatch(const QStringList& Args);
int CmdConvert(const QStringList& Args);
int CmdDump(const QStringList& Args);
int CmdCopy(const QStringList& Args);
int CmdDelete(const QStringList& Args);
int CmdHash(const QStringList& Args);
int CmdStatus(const QStringList& Args);
int CmdInstall(const QStringList& Args);
int CmdUninstall(const QStringList& Args);
int CmdDemo(const QStringList& Args);
int CmdBuild(const QStringList& Args);
int CmdCheck(const QStringList& Args);

// Standard output and standard error, in UTF-8, one line each (a line feed is added).
void PrintOut(const QString& Line);
void PrintErr(const QString& Line);
// A dialog text of the program on standard error: its lines break with "\n\r", a
// console's with "\n".
void PrintDialog(const QString& Message);
// Prints "Usage : zelt-pack ..." on standard error and returns KExitUsage.
int UsageError(const QString& Synopsis);

// The program's log on standard output: "[INFO ] " and "[ERROR] " lines, a message
// that holds a line feed printed as it is.
class TZConsoleSink final : public TZReportSink {
 public:
  void WriteInfo(const QString& Line) override;
  void WriteError(const QString& Line) override;
  void Refresh() override {}
};
