#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

// Widgets without a display: the offscreen platform, one application object for all tests.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ::unsetenv("NOTIFY_SOCKET");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
