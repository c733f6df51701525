// The program's fixed texts that are ours to choose: its web page (opened from the
// copyright line and named by the success messages) and the copyright line.
#pragma once

inline constexpr char16_t KWebPageAddress[] = u"https://qiva.example.org/duskreach/";
inline constexpr char16_t KCopyrightLine[] = u"© 2025 Équipe QIVA";
inline constexpr char16_t KApplicationTitle[] = u"Duskreach :: QIVA :: v1.0";
