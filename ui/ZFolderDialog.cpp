/*
 * Runs a modal directory chooser while a settings guard is alive and returns the accepted path
 * with the platform's separators, or an empty string.
 */
#include "ui/ZFolderDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QTimer>
#include <memory>

#include "platform/ZToolkitSettings.h"

std::function<void(QFileDialog*)>& FolderDialogHook() {
  static std::function<void(QFileDialog*)> Hook;
  return Hook;
}

QString ChooseFolder(QWidget* Parent, const QString& Title, const QString& Start) {
  KeepToolkitSettingsAway();
  const TZToolkitSettingsGuard Guard;  // outlives the dialog, which writes as it goes
  QString Chosen;
  {
    QFileDialog Dialog(Parent, Title);
    Dialog.setFileMode(QFileDialog::Directory);
    Dialog.setOption(QFileDialog::ShowDirsOnly);
    if (!Start.isEmpty() && QDir(Start).exists()) Dialog.setDirectory(Start);
    if (FolderDialogHook()) {
      QFileDialog* Shown = &Dialog;
      // Queued before exec(), which blocks, so that the dialog's own event loop runs it. With
      // Dialog as context, the call is dropped if the dialog goes first.
      QTimer::singleShot(0, &Dialog, [Shown] { FolderDialogHook()(Shown); });
    }
    if (Dialog.exec() == QDialog::Accepted && !Dialog.selectedFiles().isEmpty())
      Chosen = QDir::toNativeSeparators(Dialog.selectedFiles().first());
  }
  return Chosen;
}
