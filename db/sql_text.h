#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zv {

// The SQL text of a dataset, a list of lines; every change tells the owner.
class SqlText {
  public:
    void Clear() {
        lines_.clear();
        Changed();
    }
    void Add(std::string_view line) {
        lines_.emplace_back(line);
        Changed();
    }
    std::string Text() const {
        std::string text;
        for (const auto& line : lines_) {
            if (!text.empty())
                text += '\n';
            text += line;
        }
        return text;
    }
    bool Empty() const { return Text().find_first_not_of(" \t\r\n") == std::string::npos; }
    void OnChange(std::function<void()> callback) { onChange_ = std::move(callback); }

  private:
    void Changed() {
        if (onChange_)
            onChange_();
    }
    std::vector<std::string> lines_;
    std::function<void()> onChange_;
};

}  // namespace zv
