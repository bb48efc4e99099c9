#include "app/program.h"

int main(int argc, char** argv) {
    return zv::app::Main(argc, argv);
}
