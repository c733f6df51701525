// The French message templates of the two engines. Templates keep their "%s" and
// "%d" placeholders; subscribers fill them (report/ZReport.h). The two tables share
// numbers (1000 to 1002) with different meanings and never mix; both answer
// "Inconnue" for a code they lack.
#pragma once

#include <QString>
#include <QtGlobal>

using TZTextPatcherError = quint16;
using TZDRPatcherError = quint16;

QString TextPatcherErrorMessage(TZTextPatcherError Code);
QString DRPatcherErrorMessage(TZDRPatcherError Code);

// The critical outcome of a failed source check before an installation or a
// removal: the program's own files are missing or altered (lines break with "\n\r").
QString CorruptedDataMessage();
