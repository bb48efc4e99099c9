// Looks at the window program's Form1 from outside, as a screen reader would: its client area's
// size, whether it is minimised, and the texts of its controls, one a line, in UTF-8; given a
// file name, also saves the client area as a 24-bit BMP there; given --close, then asks it to
// close as its close button does. Exit 1 when no Form1 exists.
// Built for Windows; tests/wine/window_test.sh runs it beside the program.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string Utf8(const wchar_t* text) {
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    out.resize(out.size() - 1);
    return out;
}

BOOL CALLBACK PrintText(HWND child, LPARAM) {
    wchar_t text[1024] = {};
    ::GetWindowTextW(child, text, 1024);
    std::printf("text %s\n", Utf8(text).c_str());
    return TRUE;
}

// The client area as the screen shows it, bottom row first as BMP keeps it.
bool SaveClientArea(HWND form, const RECT& client, const char* path) {
    const int width = client.right;
    const int height = client.bottom;
    const HDC screen = ::GetDC(form);
    const HDC memory = ::CreateCompatibleDC(screen);
    const HBITMAP bitmap = ::CreateCompatibleBitmap(screen, width, height);
    const HGDIOBJ before = ::SelectObject(memory, bitmap);
    ::BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY);
    ::SelectObject(memory, before);
    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    const int stride = (width * 3 + 3) & ~3;
    std::vector<char> pixels(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height));
    ::GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), pixels.data(),
                reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::ReleaseDC(form, screen);
    BITMAPFILEHEADER file{};
    file.bfType = 0x4d42;
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + static_cast<DWORD>(pixels.size());
    FILE* out = std::fopen(path, "wb");
    if (out == nullptr)
        return false;
    std::fwrite(&file, sizeof file, 1, out);
    std::fwrite(&info, sizeof info, 1, out);
    std::fwrite(pixels.data(), 1, pixels.size(), out);
    return std::fclose(out) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    const HWND form = ::FindWindowW(L"TForm1", L"Form1");
    if (form == nullptr) {
        std::printf("no Form1\n");
        return 1;
    }
    RECT client{};
    ::GetClientRect(form, &client);
    std::printf("client %ldx%ld\n", client.right, client.bottom);
    std::printf("minimised %d\n", ::IsIconic(form) ? 1 : 0);
    std::printf("visible %d\n", ::IsWindowVisible(form) ? 1 : 0);
    ::EnumChildWindows(form, PrintText, 0);
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--close") {
            ::PostMessageW(form, WM_CLOSE, 0, 0);
        } else if (!SaveClientArea(form, client, argv[i])) {
            std::printf("cannot write %s\n", argv[i]);
            return 1;
        }
    }
    return 0;
}
