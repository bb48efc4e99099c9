#pragma once

#include <QString>
#include <string>

class QWidget;

namespace zv::app {

// Where the program shows an error. Show returns once the user has dismissed it.
class ErrorBox {
  public:
    virtual ~ErrorBox() = default;
    virtual void Show(const QString& title, const QString& text) = 0;
};

// Desktop: a message box with the error icon and one OK button, modal to every window of the
// program, owned by the active window when there is one.
class MessageErrorBox : public ErrorBox {
  public:
    void Show(const QString& title, const QString& text) override;
};

// Headless: one record "TITLE: TEXT" on standard error; nobody has to dismiss it.
class StandardErrorBox : public ErrorBox {
  public:
    void Show(const QString& title, const QString& text) override;
};

// The modal message box with the error icon and one OK button that both kinds of error use.
// Its text is plain: a server message may hold "<b>" or "<br>" and must show as it came.
void ExecErrorMessageBox(const QString& title, const QString& text, QWidget* owner);

// The record that StandardErrorBox writes, line break included.
QString ErrorRecord(const QString& title, const QString& text);

// Writes one such record to standard error, in one write so that records of other writers do
// not interleave with it. Every record of the program goes through here.
void WriteErrorRecord(const QString& title, const QString& text);
// A note that stops nothing, as such a record: "TITLE: warning: TEXT".
void WriteWarning(const QString& title, const std::string& text);

}  // namespace zv::app
