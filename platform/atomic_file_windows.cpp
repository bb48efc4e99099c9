#include <algorithm>
#include <string>

#include "platform/atomic_file.h"
#include "platform/error.h"
#include "platform/wide_text_windows.h"

// windows.h, included after atomic_file.h, names Windows' own function so.
#undef ReplaceFile

namespace zv {

namespace {

// The temporary file's name until it is renamed or removed.
class Temporary {
  public:
    explicit Temporary(std::wstring name) : name_(std::move(name)) {}
    ~Temporary() {
        if (!name_.empty())
            ::DeleteFileW(name_.c_str());
    }
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;

    const std::wstring& Name() const { return name_; }
    void Kept() { name_.clear(); }

  private:
    std::wstring name_;
};

}  // namespace

// Windows files carry no permission bits: `mode` has no meaning here, the file gets the
// directory's inherited access list.
void ReplaceFile(const std::filesystem::path& path, std::string_view content, unsigned) {
    const auto fail = [&](DWORD error) {
        throw Error("cannot write " + path.string() + ": " + SystemMessage(error));
    };
    const std::filesystem::path directory =
        path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    KernelHandle file;
    std::wstring name;
    for (unsigned attempt = 0; !file.Valid(); ++attempt) {
        name = (directory / (L"." + path.filename().wstring() + L"." +
                             std::to_wstring(::GetCurrentProcessId()) + L"-" +
                             std::to_wstring(::GetTickCount64() + attempt)))
                   .wstring();
        HANDLE handle = ::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            file.Reset(handle);
            break;
        }
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_EXISTS || attempt == 100)
            fail(error);
    }
    Temporary temporary(name);

    for (std::size_t written = 0; written < content.size();) {
        const DWORD chunk =
            static_cast<DWORD>(std::min<std::size_t>(content.size() - written, 1 << 20));
        DWORD n = 0;
        if (!::WriteFile(file.Get(), content.data() + written, chunk, &n, nullptr))
            fail(::GetLastError());
        written += n;
    }
    if (!::FlushFileBuffers(file.Get()))
        fail(::GetLastError());
    file.Reset();
    // Write-through: the rename has reached the disk when the call returns.
    if (!::MoveFileExW(temporary.Name().c_str(), path.wstring().c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        fail(::GetLastError());
    temporary.Kept();
}

}  // namespace zv
