#include "idn.h"

#include <idn2.h>

#include <memory>
#include <utility>

namespace whois {

namespace {

bool is_ascii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

struct FreeIdn2 {
    void operator()(char* p) const { idn2_free(p); }
};

} // namespace

IdnResult domain_to_ascii(std::string_view name) {
    if (is_ascii(name)) return {std::string(name), {}};
    const std::string input(name); // libidn2 wants a NUL-terminated copy
    char* out = nullptr;
    int rc = idn2_to_ascii_8z(input.c_str(), &out, IDN2_NONTRANSITIONAL | IDN2_NFC_INPUT);
    std::unique_ptr<char, FreeIdn2> owned(out);
    if (rc != IDN2_OK) return {{}, idn2_strerror(rc)};
    std::string ascii = owned.get(); // a copy: libidn2's buffer goes with owned
    return {std::move(ascii), {}};
}

IdnResult object_to_ascii(std::string_view object) {
    if (object.find_first_of(" \t@:") != std::string_view::npos) return {std::string(object), {}};
    return domain_to_ascii(object);
}

} // namespace whois
