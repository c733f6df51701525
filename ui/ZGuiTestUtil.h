// Helpers of the widget tests.
#pragma once

#include <QImage>
#include <functional>

class QWidget;

// The interval of the widget tests' polling timers, in milliseconds. Up to 20 ms Qt on
// Windows runs a timer on a multimedia timer (timeSetEvent), whose thread Wine ends on
// its own a moment after the last such timer stops: a test program that ended just then
// killed that thread half gone and exited non-zero, or crashed, after all its tests had
// passed. Above 20 ms Qt uses a timer of its window, and no thread.
inline constexpr int KPollInterval = 25;

// Calls Act with the active modal widget as soon as there is one (a modal dialog that
// the code under test is about to run). Arm it before the call that runs the dialog.
void WhenModal(std::function<void(QWidget*)> Act);

// True when Image holds a pixel within Tolerance (per channel) of Color.
bool HasPixelNear(const QImage& Image, QColor Color, int Tolerance = 24);
