// Shared libraries opened on first use (POSIX): features that few runs need
// do not make every start load them and the libraries behind them.
#pragma once

#include <dlfcn.h>

#include <optional>
#include <string>

namespace port {

// Opens a library by its file name for the rest of the run; nullptr, and
// error says why, when it cannot be loaded.
inline void* open_library(const char* file, std::string& error) {
    void* library = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* why = dlerror();
        error = why != nullptr ? why : "cannot be opened";
    }
    return library;
}

// Sets f to the library's function of that name; false, and error says
// why, when it has none.
template <typename F>
bool take_function(void* library, const char* name, F& f, std::string& error) {
    void* p = dlsym(library, name);
    if (p == nullptr) {
        const char* why = dlerror();
        error = why != nullptr ? why : name;
        return false;
    }
    f = reinterpret_cast<F>(p); // POSIX lets a dlsym result stand for a function
    return true;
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
