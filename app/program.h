#pragma once

namespace zv::app {

// The whole program, from the command line to the exit status.
int Main(int argc, char** argv);

}  // namespace zv::app
