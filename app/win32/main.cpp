// The window program: the GUI subsystem, so that no console opens with it. Its arguments as
// Windows has them, in UTF-16, passed on in UTF-8; the show command it was started with goes to
// the window. The console program beside it (app/main_windows.cpp) prints.
#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>

#include "app/program.h"
#include "app/setup/options.h"
#include "app/win32/window_run.h"
#include "platform/wide_text_windows.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int showCommand) {
    int argc = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i)
        arguments.push_back(zv::Utf8FromWide(wide[i]));
    ::LocalFree(wide);
    std::vector<char*> pointers;
    for (std::string& argument : arguments)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    return zv::app::Main(static_cast<int>(arguments.size()), pointers.data(),
                         [showCommand](int, char**, const zv::app::Options& options,
                                       const std::string& program, const std::string& title,
                                       const zv::app::RunAround& run) -> std::optional<int> {
                             return zv::app::RunWindow(options, program, title, showCommand, run);
                         });
}
