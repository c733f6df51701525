// What the program's controls tell screen readers beyond what Qt's widgets say of
// themselves: a label that acts as a button (the game folder, the web page), and the
// changes of a text that a reader should speak without the focus moving there (the
// status line, the check window's step).
//
// User-interface thread only.
#pragma once

#include <QAccessible>
#include <functional>

class QWidget;

// Widget, a label, is exposed as a control of Role (a button or a link) whose press
// action calls Press; its name and description stay those set on the widget
// (setAccessibleName, setAccessibleDescription). For as long as the widget lives.
void ExposeAsControl(QWidget* Widget, QAccessible::Role Role, std::function<void()> Press);

// Tells the screen readers that the text of Widget changed (its name, for a label).
void AnnounceTextChange(QWidget* Widget);

// For tests: receives each announcement instead of Qt's screen-reader bridge (which
// passes nothing on while no reader listens). Unset: the bridge.
std::function<void(QObject* Object, QAccessible::Event Type)>& AnnouncementHook();
