"""Thin registries, disclaimer hiding and tunnel endpoints, with the built-in
registry names sent to scripted servers on port 43 of a private namespace."""

import harness
from harness import Case, Serve

COM = "whois.verisign-grs.com"
ORG = "whois.pir.org"
CC = "ccwhois.verisign-grs.com"
ARIN = "whois.arin.net"
REGISTRAR = "whois.registrar.test"
OTHER = "whois.other.test"

# Shown byte for byte: CR LF kept, a NUL kept, no line end added at the end.
# Server lines before the record and after the first one are not used.
COM_ANSWER = (b"\r\nWhois Server Version 2.0\r\n\r\n"
              b"   Whois Server: too.early.test\r\n"
              b"   Domain Name: EXAMPLE.COM\r\n"
              b"   Registrar: EXAMPLE REGISTRAR\r\n"
              b"   Whois Server: " + REGISTRAR.encode() + b" trailing words\r\n"
              b"   Whois Server: second.test\r\n"
              b"   Status: ok\x00after a NUL\r\n"
              b">>> Last update of whois database <<<")
ORG_ANSWER = (b"NOTICE: Access to .ORG WHOIS information is provided\r\n"
              b"Domain ID:D1-LROR\r\n"
              b"Domain Name:EXAMPLE.ORG\r\n"
              b"Registrant Name:SEE SPONSORING REGISTRAR\r\n"
              b"Registrant Street1:Whois Server:" + REGISTRAR.encode() + b"\r\n")
CC_ANSWER = (b"   Domain Name: EXAMPLE.CC\n"
             b"   Whois Server: " + REGISTRAR.encode() + b"\n")
# Today's answers: the registrar on its own line, the .org record starting
# "Domain Name:", values that are empty or written as URLs.
COM_TODAY = (b"   Domain Name: EXAMPLE.COM\r\n"
             b"   Registry Domain ID: 1_DOMAIN_COM-VRSN\r\n"
             b"   Registrar WHOIS Server: " + REGISTRAR.encode() + b"\r\n"
             b"   Registrar URL: http://www.registrar.test\r\n"
             b">>> Last update of whois database: 2026-01-01T00:00:00Z <<<\r\n")
ORG_TODAY = (b"Domain Name: EXAMPLE.ORG\r\n"
             b"Registry Domain ID: D1-LROR\r\n"
             b"Registrar WHOIS Server: " + REGISTRAR.encode() + b"\r\n")
ORG_EMPTY = (b"Domain Name:EXAMPLE.ORG\r\n"
             b"Sponsoring Registrar:Example Registrar (R1-LROR)\r\n"
             b"WHOIS Server: \r\n"
             b"Referral URL: \r\n")
CC_URL = (b"   Domain Name: EXAMPLE.CC\r\n"
          b"   Registrar WHOIS Server: http://" + REGISTRAR.encode() + b"/\r\n")
REGISTRAR_REPLY = b"Domain Name: EXAMPLE\r\nRegistrant: Someone\r\n"
REGISTRAR_ANSWER = Serve(REGISTRAR_REPLY)
RELAYED = b"Domain Name: EXAMPLE\nRegistrant: Someone\n"

# Hidden with -H: the notice opens before the record, so the server line is
# read while hidden; the empty line that ends it is shown as sent.
COM_WITH_NOTICE = (b"NOTICE AND TERMS OF USE: You are not authorized\r\n"
                   b"   Domain Name: EXAMPLE.COM\r\n"
                   b"   Whois Server: " + REGISTRAR.encode() + b"\r\n"
                   b"\r\n"
                   b"after the notice\r\n")
REGISTRAR_WITH_NOTICE = Serve(b"The Data in MarkMonitor.com's WHOIS database is provided\n"
                              b"for information purposes.\n"
                              b"\n"
                              b"Domain Name: EXAMPLE\n"
                              b"TERMS OF USE: You are not authorized\n")

CATASTROPHIC = b"Catastrophic error: disclaimer text has been changed.\nPlease upgrade this program.\n\n"
ENDPOINT = b"\nQuerying for the IPv4 endpoint 192.0.2.1 of a %s IPv6 address.\n\n"

CASES = [
    # --- two-step lookups ------------------------------------------------------
    Case(".com: registry asked with =, registrar with the flags", ["-r", "example.com"], netns=True,
         servers={COM: Serve(COM_ANSWER), REGISTRAR: REGISTRAR_ANSWER, "too.early.test": REGISTRAR_ANSWER},
         queries={COM: [b"=example.com\r\n"], REGISTRAR: [b"-r example.com\r\n"], "too.early.test": []},
         stdout=COM_ANSWER + b"Warning: RIPE flags used with a traditional server.\n" + RELAYED),
    Case(".org: FULL query, verbose lines for both steps", ["--verbose", "example.org"], netns=True,
         servers={ORG: Serve(ORG_ANSWER), REGISTRAR: REGISTRAR_ANSWER},
         queries={ORG: [b"FULL example.org\r\n"], REGISTRAR: [b"example.org\r\n"]},
         stdout=b'Using server whois.pir.org.\nQuery string: "FULL example.org"\n\n' + ORG_ANSWER
         + b'Using server whois.registrar.test.\nQuery string: "example.org"\n\n' + RELAYED),
    Case(".cc: registry asked with =", ["example.cc"], netns=True,
         servers={CC: Serve(CC_ANSWER), REGISTRAR: REGISTRAR_ANSWER},
         queries={CC: [b"=example.cc\r\n"], REGISTRAR: [b"example.cc\r\n"]},
         stdout=CC_ANSWER + RELAYED),
    Case(".com today: the registrar line names the server", ["example.com"], netns=True,
         servers={COM: Serve(COM_TODAY), REGISTRAR: REGISTRAR_ANSWER},
         queries={COM: [b"=example.com\r\n"], REGISTRAR: [b"example.com\r\n"]},
         stdout=COM_TODAY + RELAYED, stderr=b""),
    Case(".org today: the record starts Domain Name", ["example.org"], netns=True,
         servers={ORG: Serve(ORG_TODAY), REGISTRAR: REGISTRAR_ANSWER},
         queries={ORG: [b"FULL example.org\r\n"], REGISTRAR: [b"example.org\r\n"]},
         stdout=ORG_TODAY + RELAYED, stderr=b""),
    Case(".org today, empty value: the registry's answer alone", ["example.org"], netns=True,
         servers={ORG: Serve(ORG_EMPTY)}, queries={ORG: [b"FULL example.org\r\n"]},
         stdout=ORG_EMPTY, stderr=b""),
    Case(".cc today, URL value: its host is asked", ["example.cc"], netns=True,
         servers={CC: Serve(CC_URL), REGISTRAR: REGISTRAR_ANSWER},
         queries={CC: [b"=example.cc\r\n"], REGISTRAR: [b"example.cc\r\n"]},
         stdout=CC_URL + RELAYED, stderr=b""),
    Case("no server line: the registry's answer alone", ["example.com"], netns=True,
         servers={COM: Serve(b"No match for \"EXAMPLE.COM\".\r\n")},
         queries={COM: [b"=example.com\r\n"]}, stdout=b"No match for \"EXAMPLE.COM\".\r\n", stderr=b""),
    # Nothing listens on the other port of either address, so a port used
    # for the wrong step ends the run with a connection error.
    Case("-p: registry asked on 43, registrar on the given port", ["-p", "4343", "example.com"], netns=True,
         servers={COM: Serve(CC_ANSWER), REGISTRAR: Serve(REGISTRAR_REPLY, port=4343)},
         queries={COM: [b"=example.com\r\n"], REGISTRAR: [b"example.com\r\n"]},
         stdout=CC_ANSWER + RELAYED, stderr=b""),
    Case("the verbose line comes before a failed connection", ["--verbose", "example.cc"], netns=True,
         stdout_check=lambda out: out.startswith(
             b'Using server ccwhois.verisign-grs.com.\nQuery string: "=example.cc"\n\n'),
         stderr=b"ccwhois.verisign-grs.com: host not found; asking IANA for another server.\n"
                b"Host ccwhois.verisign-grs.com not found.\n", status=2),

    # --- disclaimers -----------------------------------------------------------
    Case("-H hides a notice in the thin answer and in the registrar's", ["-H", "example.com"], netns=True,
         servers={COM: Serve(COM_WITH_NOTICE), REGISTRAR: REGISTRAR_WITH_NOTICE},
         queries={REGISTRAR: [b"example.com\r\n"]},
         stdout=b"\r\nafter the notice\r\n" + b"\nDomain Name: EXAMPLE\nTERMS OF USE: You are not authorized\n"),
    Case("WHOIS_HIDE: a thin answer may end inside a notice", ["example.com"], netns=True,
         env={"WHOIS_HIDE": "1"},
         servers={COM: Serve(CC_ANSWER + b"TERMS OF USE: You are not\r\nto the end"),
                  REGISTRAR: REGISTRAR_ANSWER},
         stdout=CC_ANSWER + RELAYED, stderr=b""),
    Case("a relayed answer ending inside a notice is fatal, its referral not followed",
         ["-H", "-h", REGISTRAR, "example"], netns=True,
         servers={REGISTRAR: Serve(b"ReferralServer: whois://" + OTHER.encode() + b"\r\n"
                                   b"TERMS OF USE: You are not authorized\r\nno end\r\n"),
                  OTHER: REGISTRAR_ANSWER},
         queries={REGISTRAR: [b"example\r\n"], OTHER: []},
         stdout=b"ReferralServer: whois://whois.other.test\n", stderr=CATASTROPHIC, status=2),

    # --- a registry that fails mid-answer ---------------------------------------
    # What came is shown as sent, then the fault; no registrar is asked. Under
    # Wine a reset reads as an orderly end, so the row is native only.
    *([] if harness.under_wine() else [
        Case(".com: the registry resets mid-answer", ["example.com"], netns=True,
             servers={COM: Serve(b"   Domain Name: EXAMPLE.COM\r\n   Regis", mode="reset"),
                      REGISTRAR: REGISTRAR_ANSWER},
             queries={COM: [b"=example.com\r\n"], REGISTRAR: []},
             stdout=b"   Domain Name: EXAMPLE.COM\r\n   Regis",
             stderr=b"read: Connection reset by peer.\n", status=2),
    ]),

    # --- tunnel endpoints ------------------------------------------------------
    Case("6to4: the endpoint is the object of the hop and of the referral", ["2002:c000:0201::1"], netns=True,
         servers={ARIN: Serve(b"ReferralServer: whois://" + OTHER.encode() + b"\r\n"), OTHER: REGISTRAR_ANSWER},
         queries={ARIN: [b"192.0.2.1\r\n"], OTHER: [b"192.0.2.1\r\n"]},
         stdout=ENDPOINT % b"6to4" + b"ReferralServer: whois://whois.other.test\n"
         b"\n\nFound a referral to whois.other.test.\n\n" + RELAYED),
    Case("Teredo: the inverted endpoint", ["2001:0:c633:6401:0:f227:3fff:fdfe"], netns=True,
         servers={ARIN: REGISTRAR_ANSWER}, queries={ARIN: [b"192.0.2.1\r\n"]},
         stdout=ENDPOINT % b"Teredo" + RELAYED),
    Case("6to4 without an endpoint: the code's message", ["2002::1"], netns=True,
         stdout=b"\nQuerying for the IPv4 endpoint 0.0.0.0 of a 6to4 IPv6 address.\n\n"
         b"No whois server is known for this kind of object.\n", stderr=b""),
]


if __name__ == "__main__":
    harness.main(CASES, netns=True)
