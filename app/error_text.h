#pragma once

#include <QString>

namespace zv::app {

// The error box's text: the message, with "." appended when its last character's code is
// above that of ".". An empty message stays empty.
QString ErrorBoxText(const QString& message);

// A text as one line of a log: a run of control characters (line breaks among them) inside it
// becomes one space, one at either end goes; a record never spans lines nor carries terminal
// controls.
QString OneLine(const QString& text);

// The text of the box of a start-up that failed outside the window's creation handler.
QString ApplicationErrorText(const QString& className, const QString& module, quintptr address,
                             const QString& message);

}  // namespace zv::app
