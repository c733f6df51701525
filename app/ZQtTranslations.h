// Qt's own texts in French: the captions that Qt's widgets bring (the edit box's
// context menu, the save dialog, the standard buttons), which the program does not
// write itself.
#pragma once

#include <QString>

// The folder of the program's resources where a build compiles Qt's translations in
// (the Windows program of one file: ZELT_QT_TRANSLATIONS_DIR in app/CMakeLists.txt).
inline constexpr char16_t KEmbeddedQtTranslations[] = u":/qt-translations";

// Installs Qt's French translation (qtbase_fr.qm) for the application: from the
// "translations" folder beside the program (ProgramDir, when given; the Linux archive
// ships it there), else from the program's own resources (Embedded, when given and the
// build put it there), else from Qt's own translations folder (Debian's
// qt6-translations-l10n). Returns the file loaded, empty when none was found (Qt's
// texts then stay English). The few texts that Qt's translation lacks (the file
// dialog's "Folder" type) are installed with it, in every case.
QString LoadQtTranslations(const QString& ProgramDir,
                           const QString& Embedded = QString::fromUtf16(KEmbeddedQtTranslations));
