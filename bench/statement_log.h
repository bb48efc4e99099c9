#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace zv::bench {

class MysqlLink;

// The statements the production server received while `action` ran, by connection id, read
// from the server's general log written to `file` (a new file the server can write; removed
// afterwards). `admin` switches the log on and off; its own statements are left out.
std::map<unsigned long, std::vector<std::string>> CaptureStatements(
    MysqlLink& admin, const std::string& file, const std::function<void()>& action);

}  // namespace zv::bench
