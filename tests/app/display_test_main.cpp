#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "app/desktop/display.h"

// Widgets on the display there is (the X server xvfb-run gives, say), else offscreen: one
// application object for all tests. Tests may ask which with QGuiApplication::platformName().
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::unsetenv("NOTIFY_SOCKET");
    ::unsetenv("QT_QPA_PLATFORM");
    const zv::app::DisplayChoice display =
        zv::app::ChooseDisplay(std::getenv, zv::app::OpenDisplay);
    qputenv("QT_QPA_PLATFORM", display.available && !display.platform.empty()
                                   ? QByteArray::fromStdString(display.platform)
                                   : QByteArrayLiteral("offscreen"));
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
