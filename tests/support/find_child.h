#pragma once

#include <QObject>
#include <QString>
#include <stdexcept>
#include <string>

namespace kf::test {

// The control of a window (widget, menu, action or timer) with this object name: among the
// window's own children first, then theirs. Throws, which fails the test, when there is none.
template <typename T>
T* Child(const QObject& window, const char* name) {
    if (T* found = window.findChild<T*>(QString::fromLatin1(name))) return found;
    throw std::logic_error(std::string("no control named ") + name + " in " +
                           window.objectName().toStdString());
}

}  // namespace kf::test
