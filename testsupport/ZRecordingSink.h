// A report sink that keeps what the report wrote: every line in order, marked "I " for
// information and "E " for an error, and the number of refreshes asked for. One thread
// at a time (the report runs its work through its executor).
#pragma once

#include <QStringList>

#include "patcher/report/ZReport.h"

class TZRecordingSink : public TZReportSink {
 public:
  void WriteInfo(const QString& Line) override { Lines << QStringLiteral("I ") + Line; }
  void WriteError(const QString& Line) override { Lines << QStringLiteral("E ") + Line; }
  void Refresh() override { ++Refreshes; }

  // The error lines without their mark, in order.
  QStringList Errors() const;

  QStringList Lines;
  int Refreshes = 0;
};
