#include "app/ZTestAnswers.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <cstdio>

void TZTestAnswers::InstallFromEnvironment() {
  if (!qEnvironmentVariableIsSet("ZELT_TEST_ANSWERS")) return;
  Install(qEnvironmentVariable("ZELT_TEST_ANSWERS").split(u'|', Qt::SkipEmptyParts));
}

TZTestAnswers& TZTestAnswers::Install(const QStringList& Answers) {
  static TZTestAnswers* Instance = nullptr;
  if (!Instance) {
    Instance = new TZTestAnswers;
    QCoreApplication::instance()->installEventFilter(Instance);
    auto* Poll = new QTimer(Instance);
    connect(Poll, &QTimer::timeout, Instance, &TZTestAnswers::PollMainWindow);
    Poll->start(50);
  }
  Instance->FAnswers.clear();
  Instance->FStanding.clear();
  for (const QString& Answer : Answers) {
    if (Answer.startsWith(u"always:"))
      Instance->FStanding << Answer.mid(7);
    else
      Instance->FAnswers << Answer;
  }
  Instance->FShown.clear();
  return *Instance;
}

bool TZTestAnswers::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::Show && Watched->isWidgetType()) {
    auto* Window = static_cast<QWidget*>(Watched);
    const bool IsDialog = qobject_cast<QMessageBox*>(Window) != nullptr;
    const bool IsLog = Window->isWindow() && Window->windowTitle() == u"Logs";
    if (IsDialog || IsLog) {
      const QString Line = IsDialog ? Window->windowTitle() + QStringLiteral(": ") +
                                          static_cast<QMessageBox*>(Window)->text()
                                    : QStringLiteral("Logs");
      FShown << Line;
      QString Printable = Line;
      Printable.replace(u'\r', QString()).replace(u'\n', QStringLiteral("\\n"));
      std::fprintf(stderr, "[dialog] %s\n", Printable.toUtf8().constData());
      std::fflush(stderr);
      // Answered once the dialog's own loop runs.
      QPointer<QWidget> Guard(Window);
      QTimer::singleShot(0, this, [this, Guard] {
        if (Guard) Answer(Guard);
      });
    }
  }
  return QObject::eventFilter(Watched, Event);
}

// "close-main", "click-install" or "click-uninstall" at the head of the list: closes
// the main window (the one titled with the application's name), or clicks its enabled
// "Installer" (or "Mettre à jour") or "Désinstaller" button, as soon as the window takes input,
// trying every 50 ms.
void TZTestAnswers::PollMainWindow() {
  if (FAnswers.isEmpty()) return;
  const QString Next = FAnswers.first();
  const bool Any = Next == u"click-walk";
  const bool Click = Next == u"click-install" || Next == u"click-uninstall" || Any;
  if (Next != u"close-main" && !Click) return;
  // The installation's button reads "Mettre à jour" where another version is installed.
  const QStringList Captions =
      Next == u"click-install"
          ? QStringList{QStringLiteral("Installer"), QStringLiteral("Mettre à jour")}
          : QStringList{QStringLiteral("Désinstaller")};
  const auto Shown = [](const QAbstractButton* Button) { return Button->text().remove(u'&'); };
  for (QWidget* Window : QApplication::topLevelWidgets()) {
    // The main window: titled with the application's name (and a test mark, if any).
    if (!Window->isVisible() || !Window->isEnabled() ||
        !Window->windowTitle().startsWith(QGuiApplication::applicationDisplayName()) ||
        Window->windowTitle() == u"Logs")
      continue;
    if (Window->property("ZeltActionRunning").toBool()) return;  // not taking input yet
    QAbstractButton* Target = nullptr;
    for (QAbstractButton* Button : Window->findChildren<QAbstractButton*>())
      if (Click && Button->isEnabled() &&
          (Any ? Shown(Button) == u"Installer" || Shown(Button) == u"Mettre à jour" ||
                     Shown(Button) == u"Désinstaller"
               : Captions.contains(Shown(Button))))
        Target = Button;
    if (Click && !Target) return;
    FAnswers.removeFirst();
    FShown << Next;
    std::fprintf(stderr, "[dialog] %s\n", Next.toUtf8().constData());
    std::fflush(stderr);
    if (Target)
      Target->click();
    else
      Window->close();
    return;
  }
}

void TZTestAnswers::Answer(QWidget* Window) {
  for (QAbstractButton* Button : Window->findChildren<QAbstractButton*>())
    if (FStanding.contains(Button->text().remove(u'&'))) return Button->click();
  if (FAnswers.isEmpty()) return;  // left open: the test will notice it hangs
  const QString Next = FAnswers.takeFirst();
  if (Next == u"close") {
    Window->close();
    return;
  }
  // The log window's "Enregistrer sous...": its dialog stays open (for screenshots).
  if (Next == u"save-as") {
    if (auto* SaveAs = Window->findChild<QAction*>(QStringLiteral("MMSaveAs")))
      QTimer::singleShot(0, SaveAs, &QAction::trigger);
    return;
  }
  for (QAbstractButton* Button : Window->findChildren<QAbstractButton*>()) {
    if (Button->text().remove(u'&') == Next) {
      Button->click();
      return;
    }
  }
  // A wrong answer must not leave the program waiting for ever.
  std::fprintf(stderr, "[dialog] no button \"%s\": closed\n", Next.toUtf8().constData());
  Window->close();
}
