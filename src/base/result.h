// What a step that can fail hands back: its value, or a Failure that says
// what the run writes and which exit status it ends with. Nothing below the
// run writes a final error or ends the process; each step returns, and the
// run decides whether another road is tried or the failure is the last word.
#pragma once

#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace whois {

// Why a server is not there at all, as opposed to there and failing: the
// run may try another road instead.
enum class Gone {
    no,          // the server was there; the failure is its own
    not_found,   // its name has no address
    unreachable, // every address refused, was unreachable or timed out
    silent,      // it closed or reset the connection before the first byte
    refused,     // its whole answer said it does not serve the query ("TLD is not supported.")
    no_service,  // no server of this protocol is known for the object
};

// What the run writes on standard error when nothing else is tried (one or
// more sentences, each ending with a full stop; empty for nothing) and the
// exit status it then ends with.
struct Failure {
    std::string message;
    int status = 2;
    Gone gone = Gone::no;
};

// A value, or the failure that took its place.
template <class T>
class [[nodiscard]] Result {
public:
    // Implicit both ways, so that a step returns either as it stands (a
    // value also as anything T is made from).
    template <class U, std::enable_if_t<std::is_constructible_v<T, U&&> &&
                                            !std::is_same_v<std::remove_cvref_t<U>, Failure> &&
                                            !std::is_same_v<std::remove_cvref_t<U>, Result>,
                                        int> = 0>
    // cppcheck-suppress noExplicitConstructor
    Result(U&& value) : v_(std::in_place_index<0>, std::forward<U>(value)) {}
    // cppcheck-suppress noExplicitConstructor
    Result(Failure failure) : v_(std::in_place_index<1>, std::move(failure)) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& operator*() { return std::get<0>(v_); }
    const T& operator*() const { return std::get<0>(v_); }
    T* operator->() { return &std::get<0>(v_); }
    const T* operator->() const { return &std::get<0>(v_); }
    const Failure& failure() const { return std::get<1>(v_); }

private:
    std::variant<T, Failure> v_;
};

// A step with no value: done, or the failure.
template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    // cppcheck-suppress noExplicitConstructor
    Result(Failure failure) : failure_(std::move(failure)) {}

    bool ok() const { return !failure_; }
    explicit operator bool() const { return ok(); }
    const Failure& failure() const { return *failure_; }

private:
    std::optional<Failure> failure_;
};

} // namespace whois
