// The program's fonts are the Windows ones ("Tahoma", "MS Sans Serif"). Where they are
// missing, a sans-serif face of close width stands in, so that texts sized for them
// (the check window's line) still fit; the requested family stays the first one.
// Every window takes its fonts from here.
#pragma once

#include <QFont>

// The program's own font, Tahoma, at a character height of PixelSize pixels.
QFont ProgramFont(int PixelSize);
// Another of the program's families, with the same stand-ins.
QFont ProgramFont(const QString& Family);
