#pragma once

#include <QString>

class QWidget;

namespace zv::app {

// The modal message box with the error icon and one OK button that every error of the window
// shows in. Its text is plain: a server message may hold "<b>" or "<br>" and must show as it
// came. Returns once the user has dismissed it.
void ExecErrorMessageBox(const QString& title, const QString& text, QWidget* owner);

}  // namespace zv::app
