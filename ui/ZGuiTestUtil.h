// Helpers of the widget tests.
#pragma once

#include <QImage>
#include <functional>

class QWidget;

// Calls Act with the active modal widget as soon as there is one (a modal dialog that
// the code under test is about to run). Arm it before the call that runs the dialog.
void WhenModal(std::function<void(QWidget*)> Act);

// True when Image holds a pixel within Tolerance (per channel) of Color.
bool HasPixelNear(const QImage& Image, QColor Color, int Tolerance = 24);
