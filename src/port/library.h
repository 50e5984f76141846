// Shared libraries opened on first use: features that few runs need do not
// make every start load them and the libraries behind them. Each system's
// backend says where a library comes from (library_posix.cpp opens its
// file, library_win32.cpp has what is linked in).
#pragma once

#include <optional>
#include <string>
#include <type_traits>

namespace port {

// The libraries that a feature opens when a run first needs it.
enum class Library { curl, idn2 };

// Opens the library for the rest of the run; nullptr, and error says why,
// when it cannot be loaded.
void* open_library(Library lib, std::string& error);

// The address of the opened library's function of that name; nullptr, and
// error says why, when it has none.
void* find_function(void* handle, const char* name, std::string& error);

// What a run that cannot use the library is told: the feature that needs
// it, the library and the system's reason ("RDAP needs libcurl (...): ...").
std::string library_missing(Library lib, const std::string& why);

// One function to take from a library: its name and the pointer to set.
template <typename F>
struct NamedFunction {
    const char* name;
    F& f;
};
template <typename F>
NamedFunction(const char*, F&) -> NamedFunction<F>;

// Opens the library and sets every pointer to its function; false, and
// error says which library is missing or what it lacks, when one fails.
template <typename... F>
bool take_functions(Library lib, std::string& error, NamedFunction<F>... functions) {
    std::string why;
    void* handle = open_library(lib, why);
    auto take = [&](auto& fn) {
        void* p = find_function(handle, fn.name, why);
        if (p != nullptr) fn.f = reinterpret_cast<std::remove_reference_t<decltype(fn.f)>>(p);
        return p != nullptr;
    };
    if (handle != nullptr && (take(functions) && ...)) return true;
    error = library_missing(lib, why);
    return false;
}

// The API that open() takes from its library, opened once per run on first
// use and kept until the process ends; nullptr, and error says why, when it
// cannot be used.
template <typename Api, std::optional<Api> (*open)(std::string&)>
const Api* load_once(std::string& error) {
    static std::string failure;
    static const std::optional<Api> api = open(failure);
    if (!api) {
        error = failure;
        return nullptr;
    }
    return &*api;
}

} // namespace port
