// The main window as the player sees it: its controls with their places, sizes,
// fonts, colours, artwork and fixed texts, and the texts that its labels show. What
// the controls do is TFormMain's (app/UMain.h).
#pragma once

#include <QString>

#include "patcher/game/ZDRPatcher.h"

class QFontMetrics;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QWidget;
class TSZLabel;

// The controls, in the order of their creation; the two status marks share one spot,
// as do the two information labels and the path label, the edit box and the bar.
struct TZMainControls {
  QLabel* ImgBackground = nullptr;
  TSZLabel* LblInstallDirInfo = nullptr;
  TSZLabel* LblCopyright = nullptr;
  TSZLabel* LblInstallDirPath = nullptr;
  QLabel* ImgDRStatusNo = nullptr;
  QLabel* ImgDRStatusYes = nullptr;
  TSZLabel* LblProgressInfo = nullptr;
  QPushButton* BtnInstall = nullptr;
  QPushButton* BtnUninstall = nullptr;
  // Beside the path: the system's folder dialog.
  QPushButton* BtnBrowse = nullptr;
  QLineEdit* EditInstallDirPath = nullptr;
  QProgressBar* PBMain = nullptr;
  // Under the file's bar, in the progress view: the whole installation or removal.
  QProgressBar* PBOverall = nullptr;
  // Below the buttons: what the folder holds, and what to do about it.
  TSZLabel* LblDirStatus = nullptr;
  // In the progress view, while an installation or a removal runs: stops it.
  QPushButton* BtnCancel = nullptr;
};

// Gives Window (the main window) its frame, size, font and icon, and creates its
// controls in the directory view: captions (with their access keys), hints, fixed
// texts and the names that screen readers give them set, the tab order Install,
// Uninstall, path, edit box, "Parcourir…", copyright line, bar. The path and the
// copyright line take the keyboard focus (what they do on a key is TFormMain's).
TZMainControls CreateMainControls(QWidget* Window);

// The status mark of a folder, with its hint set again, and the status line under the
// buttons (GameDirStatusText), whose hint names each file in neither state and why.
void ShowStatus(const TZMainControls& Controls, TZGameDirState State,
                const TZTranslationFindings& Found);
// The command button's state; the one that stays enabled has a bold, underlined caption.
void SetCommandState(QPushButton* Button, bool Enabled);

// What the labels show: a progress text of more than 46 characters becomes its first
// 30, "..." and its last 13.
// The path label's text: the folder, cut in its middle to fit Width in the label's
// font (Metrics), or, with no folder, a hint that asks for one (the label stays a
// place to click).
QString PathLabelText(const QString& Path, const QFontMetrics& Metrics, int Width);
// Why the buttons are or are not offered, and that the path is where to change the folder.
QString GameDirStatusText(TZGameDirState State, const TZTranslationFindings& Found);
QString ShortenedProgressText(const QString& Text);
