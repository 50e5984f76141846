// Libraries opened on first use, POSIX: dlopen() by the file name of the
// library's current ABI.
#include <dlfcn.h>

#include "library.h"

namespace port {

namespace {

// Each library: what needs it, its name, the file it is opened from and
// where a user gets it ("" when the system has no one package for it).
struct LibraryRow {
    Library id;
    const char* needed_by;
    const char* name;
    const char* file;
    const char* package;
};

constexpr LibraryRow libraries[] = {
#ifdef __APPLE__
    {Library::curl, "RDAP", "libcurl", "libcurl.4.dylib", ""},
    {Library::idn2, "IDN", "libidn2", "libidn2.0.dylib", ""},
#else
    {Library::curl, "RDAP", "libcurl", "libcurl.so.4", "libcurl4"},
    {Library::idn2, "IDN", "libidn2", "libidn2.so.0", ""},
#endif
};

const LibraryRow& row_of(Library lib) {
    for (const LibraryRow& r : libraries)
        if (r.id == lib) return r;
    return libraries[0]; // every library has its row
}

std::string dl_error(const char* fallback) {
    const char* why = dlerror();
    return why != nullptr ? why : fallback;
}

} // namespace

void* open_library(Library lib, std::string& error) {
    void* handle = dlopen(row_of(lib).file, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) error = dl_error("cannot be opened");
    return handle;
}

void* find_function(void* handle, const char* name, std::string& error) {
    void* p = dlsym(handle, name);
    if (p == nullptr) error = dl_error(name);
    return p;
}

std::string library_missing(Library lib, const std::string& why) {
    const LibraryRow& r = row_of(lib);
    std::string where = *r.package != '\0' ? std::string(", in the package ") + r.package : std::string();
    return std::string(r.needed_by) + " needs " + r.name + " (" + r.file + where + "): " + why;
}

} // namespace port
