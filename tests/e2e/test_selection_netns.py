"""Server selection through the real binary: the object alone picks the
built-in server (reached in a private namespace) and the query string."""

import harness
from harness import Case, Serve

RIPE = "whois.ripe.net"
ARIN = "whois.arin.net"
APNIC = "whois.apnic.net"
OK = Serve(b"ok\n")


def verbose(server: str, query: str) -> bytes:
    return f'Using server {server}.\nQuery string: "{query}"\n\nok\n'.encode()


def picks(name: str, args: list[str], server: str, query: str, env: dict[str, str] | None = None) -> Case:
    """A row where the object leads to one built-in server."""
    return Case(name, ["--verbose"] + args, servers={server: OK}, env=env or {}, netns=True,
                queries={server: [query.encode() + b"\r\n"]}, stdout=verbose(server, query))


def message(name: str, obj: str, text: bytes) -> Case:
    return Case(name, [obj], stdout=text)


CASES = [
    picks("AS number to the RIPE NCC", ["AS1200"], RIPE, "-V Tq1.0 AS1200"),
    picks("as and a number as two operands", ["as", "1200"], RIPE, "-V Tq1.0 as 1200"),
    picks("dotted AS number to APNIC", ["AS2.100"], APNIC, "-V Tq1.0 AS2.100"),
    picks("trailing dots and blanks go, letter case stays", ["Example.DE. ."], "whois.denic.de",
          "Example.DE"),
    picks("network to ARIN without its length", ["192.0.2.0/24"], ARIN, "192.0.2.0"),
    picks("IPv6 address to APNIC", ["2001:db8::1"], APNIC, "-V Tq1.0 2001:db8::1"),
    picks("JPNIC's AS number dialect", ["as9591"], "whois.nic.ad.jp", "AS 9591"),
    picks("JPRS in English without LANG", ["example.jp"], "whois.jprs.jp", "example.jp/e"),
    picks(".fr reaches its RIPE-style server", ["nic.fr"], "whois.nic.fr", "-V Tq1.0 nic.fr"),
    Case(".lu is a plain server: flags warn and no client tag", ["-r", "example.lu"],
         servers={"whois.dns.lu": OK}, netns=True, queries={"whois.dns.lu": [b"-r example.lu\r\n"]},
         stdout=b"Warning: RIPE flags used with a traditional server.\nok\n"),
    picks("handle suffix", ["ABC1-ARIN"], ARIN, "ABC1-ARIN"),
    picks("bang handle to Network Solutions", ["!ABC123"], "whois.networksolutions.com", "!ABC123"),
    picks("no known handle: the default server", ["FOO-BAR"], ARIN, "FOO-BAR"),
    Case("the normalised object is also what a referral hop sends", ["192.0.2.1."],
         servers={ARIN: Serve(b"ReferralServer: whois://whois.ripe.net\n"), RIPE: OK}, netns=True,
         queries={ARIN: [b"192.0.2.1\r\n"], RIPE: [b"-V Tq1.0 192.0.2.1\r\n"]}),
    message("a country without a server", "example.za", b"This TLD has no whois server.\n"),
    message("a zone with a web lookup only", "example.co.za",
            b"This TLD has no whois server, but you can access the whois database at\n"
            b"https://www.registry.net.za/\n"),
    # No table holds it: IANA is asked, and its record of reserved space
    # names no server.
    Case("an IPv6 network outside every range", ["fe80::1"], netns=True,
         servers={"whois.iana.org": Serve(b"% This query returned 1 object\n\ninet6num:     fe80::/10\n"
                                          b"status:       RESERVED\n")},
         queries={"whois.iana.org": [b"fe80::1\r\n"]},
         stdout=b"Unknown AS number or IP network. Please upgrade this program.\n"),
    message("a mail address", "user@example.com", b"No whois server is known for this kind of object.\n"),
    # Only dots and blanks: nothing is left after normalisation, which is no
    # empty object (that one goes to the RIPE NCC).
    *[message(f"only dots and blanks: {name}", obj, b"No whois server is known for this kind of object.\n")
      for name, obj in {"one dot": ".", "three dots": "...", "a dot between blanks": " . ",
                        "a dot, a blank and a tab": ". \t"}.items()],
]

if __name__ == "__main__":
    harness.main(CASES, netns=True)
