/*
 * A process-wide map ties widget addresses to a role and a press action, and one factory installed
 * in Qt consults it. ExposeAsControl fills the map; when Qt next wants an interface for that
 * widget, Factory finds the entry and builds a TZLabelControl, which looks the map up again at
 * each press. AnnounceTextChange stands apart from the map: it sends its event to the hook if one
 * is set, else to Qt.
 */
#include "ui/ZAccessible.h"

#include <QAccessibleWidget>
#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <map>

namespace {

struct TZExposed {
  QAccessible::Role Role;
  std::function<void()> Press;
};

// The exposed widgets, by address; an entry goes when its widget is destroyed.
std::map<const QObject*, TZExposed>& Exposed() {
  static std::map<const QObject*, TZExposed> Map;
  return Map;
}

class TZLabelControl : public QAccessibleWidget {
 public:
  TZLabelControl(QWidget* Widget, QAccessible::Role Role) : QAccessibleWidget(Widget, Role) {}

  QStringList actionNames() const override {
    return QStringList{QAccessibleActionInterface::pressAction()} +
           QAccessibleWidget::actionNames();
  }

  QString text(QAccessible::Text T) const override {
    QString Text = QAccessibleWidget::text(T);
    // A label has no name of its own but its caption.
    if (T == QAccessible::Name && Text.isEmpty())
      if (const auto* Label = qobject_cast<const QLabel*>(widget())) Text = Label->text();
    return Text;
  }

  QAccessible::State state() const override {
    QAccessible::State S = QAccessibleWidget::state();
    // Both flags are read from the widget at each query, so a later change of focus policy shows
    // at once.
    S.focusable = widget()->focusPolicy() != Qt::NoFocus;
    S.focused = widget()->hasFocus();
    return S;
  }

  void doAction(const QString& Action) override {
    if (Action != QAccessibleActionInterface::pressAction())
      return QAccessibleWidget::doAction(Action);
    // Looked up at press time: a second ExposeAsControl on the same widget replaces the action
    // here too. An empty Press or a disabled widget makes the press do nothing.
    const auto Found = Exposed().find(object());
    if (Found != Exposed().end() && Found->second.Press && widget()->isEnabled())
      Found->second.Press();
  }
};

QAccessibleInterface* Factory(const QString&, QObject* Object) {
  const auto Found = Exposed().find(Object);
  // Null tells Qt that this factory does not serve the object, so widgets that were not exposed
  // keep their usual interface.
  if (Found == Exposed().end() || !Object->isWidgetType()) return nullptr;
  return new TZLabelControl(static_cast<QWidget*>(Object), Found->second.Role);
}

}  // namespace

void ExposeAsControl(QWidget* Widget, QAccessible::Role Role, std::function<void()> Press) {
  static const bool Installed = [] {
    QAccessible::installFactory(&Factory);
    return true;
  }();
  (void)Installed;
  Exposed()[Widget] = {Role, std::move(Press)};
  // Without this, a new object allocated at the same address would inherit the old role and
  // action.
  QObject::connect(Widget, &QObject::destroyed, [](QObject* Gone) { Exposed().erase(Gone); });
  // An interface made before (a change of the label's text asks for one) is dropped:
  // the next one comes from the factory.
  if (QAccessibleInterface* Made = QAccessible::queryAccessibleInterface(Widget);
      Made && Made->role() != Role)
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(Made));
}

std::function<void(QObject*, QAccessible::Event)>& AnnouncementHook() {
  static std::function<void(QObject*, QAccessible::Event)> Hook;
  return Hook;
}

void AnnounceTextChange(QWidget* Widget) {
  if (AnnouncementHook()) return AnnouncementHook()(Widget, QAccessible::NameChanged);
  QAccessibleEvent Event(Widget, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&Event);
}
