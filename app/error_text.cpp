/*
 * Shapes error messages for display: adds closing full stops, folds text onto one line and
 * composes the text for an exception with its address.
 */
#include "app/error_text.h"

namespace zv::app {

namespace {

// Covers DEL and the range up to 0x9F as well, which includes the next-line character U+0085.
bool IsControl(QChar c) {
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u <= 0x9F);
}

}  // namespace

QString ErrorBoxText(const QString& message) {
    // Compares character codes: "failed" gains a full stop, while "failed." and "failed!" stay.
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + u'.';
    return message;
}

QString OneLine(const QString& text) {
    QString line;
    line.reserve(text.size());
    // Breaks are held back until a further character follows: "a\r\nb\n" becomes "a b".
    bool pendingBreak = false;
    for (QChar c : text) {
        if (IsControl(c)) {
            pendingBreak = true;
            continue;
        }
        // A run at either end is dropped, one inside becomes a single space.
        if (pendingBreak && !line.isEmpty())
            line += u' ';
        pendingBreak = false;
        line += c;
    }
    return line;
}

QString ApplicationErrorText(const QString& className, const QString& module, quintptr address,
                             const QString& message) {
    // Keeps the low 32 bits as eight digits: 0x7F0012AB34 gives 0012AB34.
    const QString hex =
        QString::number(static_cast<qulonglong>(address & 0xFFFFFFFFu), 16).rightJustified(8, u'0');
    QString text = QStringLiteral("Exception ") + className + QStringLiteral(" in module ") +
                   module + QStringLiteral(" at ") + hex.toUpper() + QStringLiteral(".\n") +
                   message;
    if (!message.isEmpty() && !message.endsWith(u'.'))
        text += u'.';
    return text + u'\n';
}

}  // namespace zv::app
