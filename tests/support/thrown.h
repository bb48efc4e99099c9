#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <source_location>
#include <string>
#include <utility>

namespace zv::test {

// The exception of type E that `operation` throws. When it throws nothing the running test
// fails at the caller's line; an exception of another type passes through and fails it too.
template <class E, class Operation>
std::optional<E> Thrown(Operation&& operation,
                        std::source_location where = std::source_location::current()) {
    try {
        static_cast<void>(std::forward<Operation>(operation)());
    } catch (const E& e) {
        return e;
    }
    ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line())) << "nothing was thrown";
    return std::nullopt;
}

// The text of the exception of type E that `operation` throws, as Thrown says.
template <class E, class Operation>
std::string ThrownText(Operation&& operation,
                       std::source_location where = std::source_location::current()) {
    const auto thrown = Thrown<E>(std::forward<Operation>(operation), where);
    return thrown ? thrown->what() : "(nothing thrown)";
}

}  // namespace zv::test
