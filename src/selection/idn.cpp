#include "idn.h"

#include <idn2.h>

#include <memory>
#include <optional>
#include <utility>

#include "port/library.h"

namespace whois {

namespace {

bool is_ascii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// The libidn2 functions the conversion calls.
struct Idn2 {
    decltype(&::idn2_to_ascii_8z) to_ascii_8z = nullptr;
    decltype(&::idn2_strerror) strerror = nullptr;
    decltype(&::idn2_free) free = nullptr;
};

// Loading libidn2 and libunistring costs every start a noticeable share of
// its time, so only a name that needs converting opens them, once per run.
std::optional<Idn2> open_idn2(std::string& why) {
    Idn2 api;
    if (!port::take_functions(
            port::library::idn2, why, port::named_function{"idn2_to_ascii_8z", api.to_ascii_8z},
            port::named_function{"idn2_strerror", api.strerror}, port::named_function{"idn2_free", api.free}))
        return std::nullopt;
    return api;
}

const Idn2* load_idn2(std::string& error) { return port::load_once<Idn2, open_idn2>(error); }

struct FreeIdn2 {
    const Idn2* api;
    void operator()(char* p) const { api->free(p); }
};

} // namespace

IdnResult domain_to_ascii(std::string_view name) {
    if (is_ascii(name)) return {std::string(name), {}};
    std::string error;
    const Idn2* api = load_idn2(error);
    if (api == nullptr) return {{}, error};
    const std::string input(name); // libidn2 wants a NUL-terminated copy
    char* out = nullptr;
    int rc = api->to_ascii_8z(input.c_str(), &out, IDN2_NONTRANSITIONAL | IDN2_NFC_INPUT);
    std::unique_ptr<char, FreeIdn2> owned(out, FreeIdn2{api});
    if (rc != IDN2_OK) return {{}, api->strerror(rc)};
    std::string ascii = owned.get(); // a copy: libidn2's buffer goes with owned
    return {std::move(ascii), {}};
}

IdnResult object_to_ascii(std::string_view object) {
    if (object.find_first_of(" \t@:") != std::string_view::npos) return {std::string(object), {}};
    return domain_to_ascii(object);
}

} // namespace whois
