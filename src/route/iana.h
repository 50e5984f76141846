// IANA's WHOIS server: asked which registry holds an object that no table
// knows, and its record read for the registry's port-43 server.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "base/bounds.h"

namespace whois {

// What IANA's record says about an object.
enum class IanaVerdict {
    server,    // a registry's port-43 server: refer, or a non-empty whois line
    no_server, // a record with an empty whois line: the registry has no port-43 service
    unknown,   // "0 objects", or a record that names no server at all (unassigned, reserved)
};

struct IanaAnswer {
    IanaVerdict verdict = IanaVerdict::unknown;
    std::string server; // the host name, for IanaVerdict::server
};

// Reads IANA's record one line at a time, as received (CR LF or LF).
class IanaRecordReader {
public:
    // Takes one line of the answer.
    void line(std::string_view text);
    // What the lines so far say.
    IanaAnswer answer() const;
    // True once the lines are one of IANA's records (an object's key line)
    // or its "0 objects" answer. Anything else (a rate limit notice, an
    // answer cut before its object) says nothing about the object, and is
    // neither believed nor kept.
    bool is_record() const { return object_line_ || no_objects_; }

private:
    std::optional<std::string> refer_; // the first refer line's host
    std::optional<std::string> whois_; // the first whois line's host
    bool whois_line_ = false;          // a whois line was seen, empty or not
    bool no_objects_ = false;          // "This query returned 0 objects"
    bool object_line_ = false;         // a "domain:", "inetnum:"... key line
};

// The most of an answer IANA's record is read from; its records are a few
// KiB, so a longer answer is no record of IANA's.
inline constexpr std::size_t iana_max_answer = std::size_t{1} << 20;

// Asks IANA's server (port 43) about the query text and reads its record.
// Fails when the server cannot be reached (gone) or its answer cannot be
// read whole. Nothing of the answer is shown.
Result<IanaAnswer> ask_iana(std::string_view query,
                            std::chrono::milliseconds connect_timeout = limits::connect_timeout,
                            std::chrono::milliseconds idle = limits::idle_timeout);

} // namespace whois
