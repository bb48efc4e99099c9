#include "app/application_title.h"

namespace zv::app {

QString ApplicationTitle(const QString& executableFileName) {
    QString title = executableFileName.left(executableFileName.indexOf(u'.'));
    if (title.isEmpty())
        return title;
    // The first character may be a surrogate pair; it keeps its case either way.
    const qsizetype first = title.at(0).isHighSurrogate() && title.size() > 1 ? 2 : 1;
    return title.left(first) + title.mid(first).toLower();
}

}  // namespace zv::app
