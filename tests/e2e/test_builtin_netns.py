"""Built-in server names, reached inside a private network namespace whose
hosts file sends them to scripted servers on port 43."""

import harness
from harness import Case, Serve

RIPE = "whois.ripe.net"
ARIN = "whois.arin.net"
APNIC = "whois.apnic.net"
OK = Serve(b"ok\n")

CASES = [
    Case("server information query goes to the RIPE NCC with the client tag",
         ["-q", "version"], servers={RIPE: OK}, netns=True,
         queries={RIPE: [b"-V Tq1.0 -q version \r\n"]}, stdout=b"ok\n"),
    Case("an empty operand also goes to the RIPE NCC", [""], servers={RIPE: OK}, netns=True,
         queries={RIPE: [b"-V Tq1.0 \r\n"]}),
    Case("-V sets the client tag", ["-V", "xx2", "-h", RIPE, "-r", "obj"], servers={RIPE: OK},
         netns=True, queries={RIPE: [b"-V xx2 -r obj\r\n"]}, stdout=b"ok\n"),
    Case("a server name in capitals is lower-cased and RIPE-style", ["-h", "WHOIS.RIPE.NET", "x"],
         servers={RIPE: OK}, netns=True, queries={RIPE: [b"-V Tq1.0 x\r\n"]}),
    Case("with -p the name is used as given: not RIPE-style",
         ["-h", "WHOIS.RIPE.NET", "-p", "43", "-r", "x"], servers={RIPE: OK}, netns=True,
         queries={RIPE: [b"-r x\r\n"]},
         stdout=b"Warning: RIPE flags used with a traditional server.\nok\n"),
    Case("code 0 goes to ARIN, a network without its length", ["-h", "", "192.0.2.0/24"],
         servers={ARIN: OK}, netns=True, queries={ARIN: [b"192.0.2.0\r\n"]}),
    Case("a referral to a RIPE-style server carries the tag", ["-h", ARIN, "x"],
         servers={ARIN: Serve(b"ReferralServer: whois://whois.apnic.net\r\n"), APNIC: OK},
         netns=True, queries={ARIN: [b"x\r\n"], APNIC: [b"-V Tq1.0 x\r\n"]},
         stdout=b"ReferralServer: whois://whois.apnic.net\n\n\nFound a referral to whois.apnic.net.\n\nok\n"),
    Case("unknown host", ["-h", "no-such-host.invalid", "x"], netns=True,
         stderr=b"Host no-such-host.invalid not found.\n", stdout=b"", status=2),
    Case("WHOIS_SERVER is used whole", ["-h", "", "x"], env={"WHOIS_SERVER": "whois.test:4343"},
         netns=True, stderr=b"Host whois.test:4343 not found.\n", status=2),
]

if __name__ == "__main__":
    harness.main(CASES, netns=True)
