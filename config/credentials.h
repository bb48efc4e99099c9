#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace zv {

// Secrets that a service manager hands the program as files (systemd's credentials); they
// take the place of config.ini lines. Linux only: on Windows FromEnvironment gives none.
class Credentials {
  public:
    static constexpr const char* kPassword = "manufab-password";     // line 3
    static constexpr const char* kErpConnection = "erp-connection";  // line 5

    // The directory that $CREDENTIALS_DIRECTORY names; none when it is unset or empty.
    static Credentials FromEnvironment();
    // An empty path: no credentials at all.
    explicit Credentials(std::filesystem::path directory);

    // The credential's bytes without one final line feed; nullopt when there is no such
    // file. Throws zv::Error naming the credential when it exists but cannot be read.
    std::optional<std::string> Read(const std::string& name) const;

  private:
    std::filesystem::path directory_;
};

}  // namespace zv
