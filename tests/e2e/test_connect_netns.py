"""Reaching a server: every address of a name, IPv4 before IPv6, and IPv6
literals wherever a server is named, in a private namespace."""

import re

import harness
from harness import Case, Serve

MULTI = "whois.multi.test"
SIX = "whois.six.test"
COM = "whois.verisign-grs.com"
ANSWER = Serve(b"Domain Name: EXAMPLE\r\n")
RELAYED = b"Domain Name: EXAMPLE\n"
DOWN = "127.0.2.1"   # nothing listens there
DOWN2 = "127.0.2.2"
CONNECT_FAILED = re.compile(rb"connect: .+\n")

CASES = [
    # --- several addresses -----------------------------------------------------
    Case("a refusing first address, then one that answers", ["-h", MULTI, "x"], netns=True,
         servers={"live": ANSWER}, hosts={MULTI: [DOWN, "{host:live}"]},
         queries={"live": [b"x\r\n"]}, stdout=RELAYED, stderr=b""),
    Case("an unanswered first address holds up the next one only briefly", ["-h", MULTI, "x"], netns=True,
         servers={"unanswered": Serve(mode="unanswered"), "live": ANSWER},
         hosts={MULTI: ["{host:unanswered}", "{host:live}"]},
         queries={"live": [b"x\r\n"]}, stdout=RELAYED, stderr=b"", max_seconds=10),
    Case("IPv4 before IPv6, whatever the order of the hosts file", ["-h", MULTI, "x"], netns=True,
         servers={"four": ANSWER, "six": Serve(b"wrong\n", address="::1")},
         hosts={MULTI: ["::1", "{host:four}"]},
         queries={"four": [b"x\r\n"], "six": []}, stdout=RELAYED, stderr=b""),
    Case("a refusing IPv4 address, then IPv6", ["-h", MULTI, "x"], netns=True,
         servers={"six": Serve(ANSWER.reply, address="::1")}, hosts={MULTI: ["::1", DOWN]},
         queries={"six": [b"x\r\n"]}, stdout=RELAYED, stderr=b""),
    Case("a name with IPv6 only", ["-h", SIX, "x"], netns=True,
         servers={SIX: Serve(ANSWER.reply, address="::1")},
         queries={SIX: [b"x\r\n"]}, stdout=RELAYED, stderr=b""),
    Case("every address refuses: the connection error", ["-h", MULTI, "x"], netns=True,
         hosts={MULTI: [DOWN, DOWN2, "::1"]}, stdout=b"", stderr=CONNECT_FAILED, status=2),
    Case("a registry of today's format names a registrar with IPv6 only", ["example.com"], netns=True,
         servers={COM: Serve(b"   Domain Name: EXAMPLE.COM\r\n   Registrar WHOIS Server: " + SIX.encode() + b"\r\n"),
                  SIX: Serve(ANSWER.reply, address="::1")},
         queries={SIX: [b"example.com\r\n"]},
         stdout=b"   Domain Name: EXAMPLE.COM\r\n   Registrar WHOIS Server: whois.six.test\r\n" + RELAYED),

    # --- IPv6 literals ---------------------------------------------------------
    Case("-h with a bare IPv6 literal", ["-h", "::1", "x"], netns=True,
         servers={"six": Serve(ANSWER.reply, address="::1")}, queries={"six": [b"x\r\n"]}, stdout=RELAYED),
    Case("-h with an IPv6 literal in brackets and a port", ["-h", "[::1]:4343", "x"], netns=True,
         servers={"six": Serve(ANSWER.reply, address="::1", port=4343)}, queries={"six": [b"x\r\n"]},
         stdout=RELAYED),
    Case("-h with an IPv6 literal in brackets, -p with the port", ["-h", "[::1]", "-p", "4343", "x"], netns=True,
         servers={"six": Serve(ANSWER.reply, address="::1", port=4343)}, queries={"six": [b"x\r\n"]},
         stdout=RELAYED),
    # Native only: under Wine 8 a freshly started wineserver, which every
    # namespace run starts, finds no service name at all.
    *([] if harness.under_wine() else [
        Case("-p with a service name: the port the system lists for it", ["-h", "::1", "-p", "whois", "x"],
             netns=True, servers={"six": Serve(ANSWER.reply, address="::1")}, queries={"six": [b"x\r\n"]},
             stdout=RELAYED)]),
    Case("WHOIS_SERVER with a bare IPv6 literal", ["-h", "", "x"], netns=True, env={"WHOIS_SERVER": "::1"},
         servers={"six": Serve(ANSWER.reply, address="::1")}, queries={"six": [b"x\r\n"]}, stdout=RELAYED),
    Case("WHOIS_SERVER with an IPv6 literal in brackets", ["-h", "", "x"], netns=True,
         env={"WHOIS_SERVER": "[::1]"},
         servers={"six": Serve(ANSWER.reply, address="::1")}, queries={"six": [b"x\r\n"]}, stdout=RELAYED),
    Case("a referral to an IPv6 literal with a port", ["-h", "whois.first.test", "x"], netns=True,
         servers={"whois.first.test": Serve(b"ReferralServer: whois://[::1]:4321\r\n"),
                  "six": Serve(ANSWER.reply, address="::1", port=4321)},
         queries={"whois.first.test": [b"x\r\n"], "six": [b"x\r\n"]},
         stdout=b"ReferralServer: whois://[::1]:4321\n\n\nFound a referral to [::1]:4321.\n\n" + RELAYED),
    Case("a referto line naming an IPv6 literal in brackets", ["-h", "whois.first.test", "x"], netns=True,
         servers={"whois.first.test": Serve(b"% referto: whois -h [::1] -p 4321 x\r\n"),
                  "six": Serve(ANSWER.reply, address="::1", port=4321)},
         queries={"six": [b"x\r\n"]},
         stdout=b"% referto: whois -h [::1] -p 4321 x\n\n\nFound a referral to [::1]:4321.\n\n" + RELAYED),
]


if __name__ == "__main__":
    harness.main(CASES, netns=True)
