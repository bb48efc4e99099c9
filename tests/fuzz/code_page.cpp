// Fuzz target: 8-bit text both ways through a code page, as ERP String fields and config.ini
// values take it: any bytes in, any UTF-16 (lone surrogates too) out.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "db/text.h"
#include "platform/code_page.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    // One single-byte page and one with multi-byte sequences (and incomplete ones at the end).
    static const zv::CodePage western("CP1252");
    static const zv::CodePage japanese("CP932");
    const zv::CodePage& page = data[0] % 2 == 0 ? western : japanese;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    const std::u16string text = page.ToUtf16(bytes);
    page.FromUtf16(text);
    zv::Utf16FromUtf8(zv::Utf8FromUtf16(text));

    std::u16string units(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                         static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    page.ToUtf16(page.FromUtf16(units));
    zv::Utf16FromUtf8(zv::Utf8FromUtf16(units));
    zv::Utf16FromUtf8(bytes);
    return 0;
}
