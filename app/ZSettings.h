// The program's fixed texts that are ours to choose. The web page (opened from the
// copyright line and named by the success messages), the copyright line and the
// version are configure settings (ZELT_WEB_URL, ZELT_COPYRIGHT, ZELT_VERSION in
// cmake/ZeltSettings.cmake), written into the generated ZBuildSettings.h.
#pragma once

#include "ZBuildSettings.h"

inline constexpr char16_t KApplicationTitle[] = u"Duskreach :: QIVA :: v1.0";
// On standard error, when no window can open: the program was started where no screen
// is (over ssh, from a session that has lost its display).
inline constexpr char16_t KNoDisplayMessage[] =
    u"Aucun écran n'est disponible : lancez ZELT_Install depuis votre bureau.";
