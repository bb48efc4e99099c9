/*
 * Starts the program, passing the window's start-up along only in a desktop build.
 */
#include "app/program.h"

#ifdef ZV_DESKTOP
#include "app/desktop/qt_run.h"
#endif

int main(int argc, char** argv) {
#ifdef ZV_DESKTOP
    return zv::app::Main(argc, argv, zv::app::RunQtWindow);
#else
    return zv::app::Main(argc, argv);
#endif
}
