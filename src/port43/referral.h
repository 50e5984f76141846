// Server lines: the forms of answer line that name a further server, as one
// table of rows, and the referral found in a relayed answer.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace whois {

// Whose answers a server line form is read in: a form is looked for only in
// the answers of its family. Another kind of answer that names a server
// (a registry's own record format, say) is one more family and its rows.
enum class FormFamily {
    referral,    // any relayed answer: the line names the next server to ask
    thin_equals, // a "=" thin registry's record: the registrar's server
    thin_full,   // the "FULL " thin registry's record: the registrar's server
    iana_record, // IANA's record: the registry's server
};

// The markers of IANA's record fields, one row each in the forms table.
inline constexpr std::string_view iana_refer_marker = "refer:";
inline constexpr std::string_view iana_whois_marker = "whois:";

// Reads the server that the rest of a line names (the bytes after the
// marker, up to the first NUL), or nothing when it names none.
using ServerLineParser = std::optional<std::string> (*)(std::string_view rest);

// One form of server line: the marker that begins it and how its rest reads.
struct ServerLineForm {
    FormFamily family;
    std::string_view marker;
    ServerLineParser parse;
};

// Every form, read from the top: within a family the first marker that
// begins a line is the form of that line.
extern const std::span<const ServerLineForm> server_line_forms;

// The first bytes of every referral marker, one flag per byte value.
extern const std::array<bool, 256> referral_first_bytes;

// True unless the line's first byte rules out every referral form: the
// cheap test a relay makes on each line before looking for a referral.
inline bool may_be_referral(std::string_view line) {
    return !line.empty() && referral_first_bytes[static_cast<unsigned char>(line.front())];
}

// The form of the family that begins the line, or null.
const ServerLineForm* server_line_form_of(FormFamily family, std::string_view line);

// The server that a line of a form names: the form's parser over the rest
// of the line, cut at the first NUL (the markers and host names are text).
std::optional<std::string> server_line_value(const ServerLineForm& form, std::string_view line);

// Finds a referral in one response line, exactly as read, or nothing. A
// referral is a server designator, host[:port] or [IPv6][:port]; a line
// whose host part is empty or holds control bytes or blanks names none.
std::optional<std::string> find_referral(std::string_view line);

// True when the text can stand as a designator that names a server: no
// blanks, no control bytes (C0, DEL, or C1 in UTF-8), no invisible format
// characters (Unicode Cf, such as U+202E), a host part.
bool names_a_host(std::string_view designator);

// The host that a registrar's server value names: the value itself, or the
// host of a URL ("http://whois.example.test/"), without a trailing slash.
// Nothing when the value is empty or no host name ("not defined", "N/A").
std::optional<std::string> registrar_host(std::string_view value);

} // namespace whois
