// Fuzz target: config.ini as the program reads it. Any bytes are a valid file; the streaming
// reader must agree with the line splitter, and every value must pass the code page on its way
// to the connections.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "config/config_file.h"
#include "db/text.h"
#include "platform/code_page.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const zv::ConfigLines lines = zv::SplitConfigLines(bytes);
    for (const std::string& line : lines) {
        if (line.find_first_of("\n\r\x1A") != std::string::npos)
            std::abort();
    }

    // The reader stops at the fifth line end; what it read must split the same way.
    const int fd = ::memfd_create("config.ini", MFD_CLOEXEC);
    if (fd < 0)
        std::abort();
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0)
            std::abort();
        done += static_cast<std::size_t>(n);
    }
    const zv::ConfigLines read = zv::ReadConfigFile("/proc/self/fd/" + std::to_string(fd));
    ::close(fd);
    if (read != lines)
        std::abort();

    // Single-byte code pages give one UTF-16 unit per byte, undefined bytes included.
    static const zv::CodePage ansi("CP1252");
    for (const std::string& line : lines) {
        const std::u16string text = ansi.ToUtf16(line);
        if (text.size() != line.size())
            std::abort();
        zv::Utf8FromUtf16(text);
    }
    return 0;
}
