// The program's fonts are the Windows ones ("Tahoma", "MS Sans Serif"). Where they are
// missing, a sans-serif face of close width stands in, so that texts sized for them
// (the check window's line) still fit; the requested family stays the first one.
#pragma once

#include <QFont>

QFont ProgramFont(const QString& Family);
