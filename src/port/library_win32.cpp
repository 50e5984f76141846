// Libraries on Windows: libidn2 is linked in, so its functions come from a
// table here instead of a DLL; HTTP is WinHTTP's, part of the system, so
// libcurl is never opened.
#include <idn2.h>

#include <cstring>
#include <span>

#include "library.h"

namespace port {

namespace {

// A function that is linked in, by the name a loader would look it up by.
struct LinkedFunction {
    const char* name;
    void* address;
};

// Each library: what needs it, its name and its functions (none: not here).
struct LibraryRow {
    Library id;
    const char* needed_by;
    const char* name;
    std::span<const LinkedFunction> functions;
};

template <typename F>
void* address_of(F* f) {
    return reinterpret_cast<void*>(f);
}

const LinkedFunction idn2_functions[] = {
    {"idn2_to_ascii_8z", address_of(&idn2_to_ascii_8z)},
    {"idn2_to_unicode_8z8z", address_of(&idn2_to_unicode_8z8z)},
    {"idn2_strerror", address_of(&idn2_strerror)},
    {"idn2_free", address_of(&idn2_free)},
};

const LibraryRow libraries[] = {
    {Library::curl, "RDAP", "libcurl", {}},
    {Library::idn2, "IDN", "libidn2", idn2_functions},
};

const LibraryRow& row_of(Library lib) {
    for (const LibraryRow& r : libraries)
        if (r.id == lib) return r;
    return libraries[0]; // every library has its row
}

} // namespace

void* open_library(Library lib, std::string& error) {
    const LibraryRow& r = row_of(lib);
    if (r.functions.empty()) {
        error = "not part of this build";
        return nullptr;
    }
    return const_cast<LibraryRow*>(&r);
}

void* find_function(void* handle, const char* name, std::string& error) {
    for (const LinkedFunction& f : static_cast<const LibraryRow*>(handle)->functions)
        if (std::strcmp(f.name, name) == 0) return f.address;
    error = name;
    return nullptr;
}

std::string library_missing(Library lib, const std::string& why) {
    const LibraryRow& r = row_of(lib);
    return std::string(r.needed_by) + " needs " + r.name + " (linked in): " + why;
}

} // namespace port
