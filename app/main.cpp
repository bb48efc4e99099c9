#include "app/program.h"

#ifdef ZV_DESKTOP
#include "app/desktop/desktop_run.h"
#endif

int main(int argc, char** argv) {
#ifdef ZV_DESKTOP
    return zv::app::Main(argc, argv, zv::app::RunDesktop);
#else
    return zv::app::Main(argc, argv);
#endif
}
