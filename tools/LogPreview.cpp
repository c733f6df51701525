// zelt-log-preview [seconds]: shows the log window filled with a few hundred lines of
// every kind over a stand-in main window, and the check window beside it, for the
// screenshots of the windows (under xvfb-run). Ends after the given time (default 5 s).
#include <QApplication>
#include <QTimer>
#include <cstdio>

#include "app/UCheck.h"
#include "log/ULog.h"
#include "ui/SZRichEdit.h"

int main(int argc, char** argv) {
  QApplication App(argc, argv);
  QWidget Main;
  Main.setWindowTitle(QStringLiteral("ZELT_Install"));
  Main.setGeometry(40, 40, 620, 420);
  Main.show();

  TFormLog Log(&Main);
  for (int I = 0; I < 300; ++I) {
    Log.WriteInfo(QStringLiteral("Copie du fichier \"DRX\\resource\\closecaption_french_%1.dat\" "
                                 "terminée")
                      .arg(I));
    if (I % 3 == 0)
      Log.WriteError(QStringLiteral("Impossible de patcher la ligne %1.\nLes valeurs à "
                                    "remplacer ne correspondent pas")
                         .arg(I * 7));
    if (I % 4 == 0) Log.WriteDebug(QStringLiteral("Bloc %1 lu (2048 octets)").arg(I));
  }
  Log.show();

  TFormCheck Check(&Main);
  Check.SetText(QStringLiteral("Validation des fichiers d'installation..."));
  Check.show();
  Check.move(Log.frameGeometry().right() + 40, Log.frameGeometry().top());

  // Where the windows are, for cutting screenshots out of the screen.
  std::printf("log %d %d %d %d\n", Log.frameGeometry().x(), Log.frameGeometry().y(),
              Log.frameGeometry().width(), Log.frameGeometry().height());
  std::printf("check %d %d %d %d\n", Check.x(), Check.y(), Check.width(), Check.height());
  std::fflush(stdout);
  const int Seconds = argc > 1 ? std::atoi(argv[1]) : 5;
  QTimer::singleShot(Seconds * 1000, &App, &QCoreApplication::quit);
  return App.exec();
}
