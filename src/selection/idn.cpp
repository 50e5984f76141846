#include "idn.h"
#include "idn_rules.h"

#include <idn2.h>

#include <memory>
#include <optional>
#include <utility>

#include "port/charsets.h"
#include "port/library.h"

namespace whois {

namespace {

bool is_ascii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// libidn2 says only "string encoding error" of a name that is not UTF-8
// (one typed in ISO-8859-1, say): this says what is wrong and what to do.
bool is_utf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        int n = port::utf8_sequence(s.substr(i));
        if (n <= 0) return false;
        i += static_cast<std::size_t>(n);
    }
    return true;
}

constexpr std::string_view not_utf8 = "it is not valid UTF-8, which --idn and RDAP need (without --idn, "
                                      "a lookup over port 43 sends the bytes as typed)";

// The libidn2 functions the conversion calls.
struct Idn2 {
    decltype(&::idn2_to_ascii_8z) to_ascii_8z = nullptr;
    decltype(&::idn2_to_unicode_8z8z) to_unicode_8z8z = nullptr;
    decltype(&::idn2_strerror) strerror = nullptr;
    decltype(&::idn2_free) free = nullptr;
};

// Loading libidn2 and libunistring costs every start a noticeable share of
// its time, so only a name that needs converting opens them, once per run.
std::optional<Idn2> open_idn2(std::string& why) {
    Idn2 api;
    if (!port::take_functions(
            port::Library::idn2, why, port::NamedFunction{"idn2_to_ascii_8z", api.to_ascii_8z},
            port::NamedFunction{"idn2_to_unicode_8z8z", api.to_unicode_8z8z},
            port::NamedFunction{"idn2_strerror", api.strerror}, port::NamedFunction{"idn2_free", api.free}))
        return std::nullopt;
    return api;
}

const Idn2* load_idn2(std::string& error) { return port::load_once<Idn2, open_idn2>(error); }

struct FreeIdn2 {
    const Idn2* api;
    void operator()(char* p) const { api->free(p); }
};

// Which way a conversion goes.
enum class To { ascii, unicode };

// One libidn2 conversion of a NUL-terminated name: the result, or the
// library's reason in error.
std::string convert(const Idn2& api, To form, const std::string& name, int flags, std::string& error) {
    auto* function = form == To::ascii ? api.to_ascii_8z : api.to_unicode_8z8z;
    if (function == nullptr) { // every one is taken when libidn2 opens; kept for the analysers
        error = "libidn2 lacks a function";
        return {};
    }
    char* out = nullptr;
    int rc = function(name.c_str(), &out, flags);
    std::unique_ptr<char, FreeIdn2> owned(out, FreeIdn2{&api});
    if (rc != IDN2_OK) {
        error = api.strerror(rc);
        return {};
    }
    return owned.get(); // a copy: libidn2's buffer goes with owned
}

// The ASCII form of a name, checked. With trim_dots its trailing dots go
// once the mapping has made every kind of full stop a plain one, before the
// checks, which would take a second one for an empty label.
IdnResult checked_ascii(std::string_view name, bool trim_dots) {
    if (!is_utf8(name)) return {{}, std::string(not_utf8)};
    std::string error;
    const Idn2* api = load_idn2(error);
    if (api == nullptr) return {{}, error};
    // UTS #46 maps the name (case, width, NFC); pure IDNA2008 then checks
    // what came out, A-labels decoded, which the mapping step lets through
    // ("≠" is no letter, yet it maps to "xn--1ch").
    std::string ascii =
        convert(*api, To::ascii, std::string(name), IDN2_NONTRANSITIONAL | IDN2_NFC_INPUT, error);
    if (trim_dots) ascii.resize(ascii.find_last_not_of('.') + 1); // npos + 1 == 0
    if (error.empty() && !ascii.empty()) convert(*api, To::ascii, ascii, IDN2_NO_TR46, error);
    std::string unicode;
    if (error.empty() && !ascii.empty()) unicode = convert(*api, To::unicode, ascii, 0, error);
    if (error.empty() && !ascii.empty()) error = converted_name_fault(ascii, unicode);
    if (!error.empty()) return {{}, error};
    return {std::move(ascii), {}};
}

} // namespace

IdnResult domain_to_ascii(std::string_view name) {
    if (is_ascii(name)) return {std::string(name), {}};
    return checked_ascii(name, false);
}

IdnResult object_to_ascii(std::string_view object) {
    if (object.find_first_of(" \t@:") != std::string_view::npos) return {std::string(object), {}};
    return domain_to_ascii(object);
}

IdnResult lookup_name_to_ascii(std::string_view object) {
    bool sent_as_typed = is_ascii(object) || object.find_first_of(" \t@:") != std::string_view::npos;
    if (!sent_as_typed) return checked_ascii(object, true);
    IdnResult r{std::string(object), {}};
    r.ascii.resize(r.ascii.find_last_not_of('.') + 1); // npos + 1 == 0
    return r;
}

} // namespace whois
