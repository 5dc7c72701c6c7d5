// Results of the host's core services: a value or the error that prevented it.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace maxon {

class Error {
public:
    Error() = default;
    explicit Error(std::string message) : message_(std::move(message)) {}
    const std::string& GetMessage() const { return message_; }

private:
    std::string message_;
};

inline std::string OutputText(const Error& e) {
    return e.GetMessage();
}

template <typename T>
class Result {
public:
    Result(T value) : value_(std::move(value)) {}
    Result(Error error) : value_(std::move(error)) {}

    bool IsOk() const { return value_.index() == 0; }
    explicit operator bool() const { return IsOk(); }
    // Only valid when IsOk().
    const T& GetValue() const { return std::get<0>(value_); }
    T& GetValue() { return std::get<0>(value_); }
    // Only valid when not IsOk().
    const Error& GetError() const { return std::get<1>(value_); }

private:
    std::variant<T, Error> value_;
};

template <>
class Result<void> {
public:
    Result() = default;
    Result(Error error) : failed_(true), error_(std::move(error)) {}

    bool IsOk() const { return !failed_; }
    explicit operator bool() const { return IsOk(); }
    const Error& GetError() const { return error_; }

private:
    bool failed_ = false;
    Error error_;
};

}  // namespace maxon
