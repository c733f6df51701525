// The system's folder dialog (Qt's own where the desktop offers none), in the program's
// language, leaving none of its settings behind (platform/ZToolkitSettings.h).
// Modal, on the user-interface thread.
#pragma once

#include <QString>
#include <functional>

class QFileDialog;
class QWidget;

// Asks for a folder, opening in Start (when it exists). The chosen folder, or an empty
// text when the player cancels.
QString ChooseFolder(QWidget* Parent, const QString& Title, const QString& Start);

// For tests: called with each folder dialog once it is shown, instead of waiting for the
// player (unset: the player answers).
std::function<void(QFileDialog*)>& FolderDialogHook();
