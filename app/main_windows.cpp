// Windows: the arguments as Windows has them, in UTF-16, and as UTF-8 for the program, whose
// narrow texts and paths are UTF-8 (the narrow main would get them in the ANSI code page).
#include <string>
#include <vector>

#include "app/program.h"
#include "platform/wide_text_windows.h"

int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i)
        arguments.push_back(zv::Utf8FromWide(argv[i]));
    std::vector<char*> pointers;
    for (std::string& argument : arguments)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    return zv::app::Main(argc, pointers.data());
}
