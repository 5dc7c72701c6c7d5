// The text of the exception a call raises, for tests that compare error messages.
#pragma once

#include <exception>
#include <string>

namespace common_ketra::testing {

// The what() of the exception `call` raises, or "" when it raises none.
template <typename F>
std::string ErrorOf(F&& call) {
    try {
        call();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

}  // namespace common_ketra::testing
