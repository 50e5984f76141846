// A port-43 lookup written as one JSON document (--json without --rdap):
// for each server asked, its host, port, the query sent and the answer as
// received; the RDAP answers where the lookup went over RDAP; and the text
// the run wrote to standard output besides the answers (notices, warnings,
// --verbose lines).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

namespace whois {

// From now on the bytes of every port-43 exchange and standard output's
// text are kept, and the document is written when the run ends, however
// it ends (the exit status stays that of the lookup).
void transcript_start();

// True while a transcript is kept: answers are then not shown as text.
bool transcript_on();

// Fails when the lookup brought more than the document keeps (the rest was
// dropped, and the run must not end as a success).
Result<void> transcript_complete();

// A connection to a server: the exchange that follows belongs to it.
void transcript_connected(std::string_view host, std::uint16_t port);

// An RDAP answer, or an error answer, as read from url (its body).
void transcript_rdap(std::string_view url, int status, std::string_view body);

// The document as it stands: what the run writes when it ends.
std::string transcript_document();

} // namespace whois
