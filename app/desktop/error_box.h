#pragma once

#include <QString>
#include <exception>

class QWidget;

namespace zv::app {

// The modal message box with the error icon and one OK button that every error of the window
// shows in. Its text is plain: a server message may hold "<b>" or "<br>" and must show as it
// came. Returns once the user has dismissed it.
void ExecErrorMessageBox(const QString& title, const QString& text, QWidget* owner);

// The last resort for an error that escapes the start-up of the window: a box captioned
// "Application Error" without owner.
void ShowApplicationError(const std::exception& error);

}  // namespace zv::app
