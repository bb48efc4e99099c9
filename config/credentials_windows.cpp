#include "config/credentials.h"
#include "platform/error.h"
#include "platform/wide_text_windows.h"

namespace zv {

// Handing secrets over as files is systemd's; a Windows service manager does no such thing, so
// $CREDENTIALS_DIRECTORY means nothing here and the secrets come from config.ini, which the
// file's access list guards.
Credentials Credentials::FromEnvironment() {
    return Credentials("");
}

Credentials::Credentials(std::filesystem::path directory) : directory_(std::move(directory)) {}

std::optional<std::string> Credentials::Read(const std::string& name) const {
    if (directory_.empty())
        return std::nullopt;
    const auto fail = [&](DWORD error) {
        throw Error("Credential " + name + " cannot be read: " + SystemMessage(error));
    };
    KernelHandle file(::CreateFileW((directory_ / WideFromUtf8(name)).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                    nullptr));
    if (!file.Valid()) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return std::nullopt;
        fail(error);
    }
    std::string content;
    for (;;) {
        char buffer[4096];
        DWORD n = 0;
        if (!::ReadFile(file.Get(), buffer, sizeof buffer, &n, nullptr))
            fail(::GetLastError());
        if (n == 0)
            break;
        content.append(buffer, n);
    }
    if (content.ends_with('\n'))
        content.pop_back();
    return content;
}

}  // namespace zv
