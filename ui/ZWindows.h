// Closing a window politely, and ending the program at once when that does not work.
#pragma once

class QWidget;

// Sends Wnd a close request (handled at once: every window of this program belongs
// to its user-interface thread). If Wnd is then still there (not deleted, and its
// close handling refused the request or left it shown), ends the own process at once
// with exit code 0 and does not return. Returns false when Wnd is null, or when it
// went away (closed, hidden or deleted).
bool ForceCloseWindow(QWidget* Wnd);
