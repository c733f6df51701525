// Qt's own texts in French: the captions that Qt's widgets bring (the edit box's
// context menu, the save dialog, the standard buttons), which the program does not
// write itself.
#pragma once

#include <QString>

// Installs Qt's French translation (qtbase_fr.qm) for the application: from the
// "translations" folder beside the program (ProgramDir; the release archives ship it
// there), else from Qt's own translations folder (Debian's qt6-translations-l10n).
// Returns the file loaded, empty when none was found (Qt's texts then stay English).
// The few texts that Qt's translation lacks (the file dialog's "Folder" type) are
// installed with it, in every case.
QString LoadQtTranslations(const QString& ProgramDir);
