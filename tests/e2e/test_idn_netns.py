"""--idn: internationalised domain names are sent in their ASCII form; without
the option the object's bytes go out as given."""

import harness
from harness import Case, Serve

DENIC = "whois.denic.de"
OK = Serve(b"ok\n")
HOST = "whois.example.net"


def sent(name: str, args: list[str], server: str, query: bytes) -> Case:
    return Case(name, args, servers={server: OK}, netns=True, queries={server: [query + b"\r\n"]},
                stdout=b"ok\n")


CASES = [
    sent("normalised, converted, then classified by its ASCII form", ["--idn", "Fa\u00df.DE."], DENIC,
         b"xn--fa-hia.de"),
    sent("a trailing ideographic full stop goes like a dot", ["--idn", "b\u00fccher.de\u3002"], DENIC,
         b"xn--bcher-kva.de"),
    sent("without --idn the UTF-8 bytes are sent", ["Fa\u00df.DE."], DENIC, "Fa\u00df.DE".encode()),
    Case("with -h the name is converted but not normalised", ["--idn", "-h", HOST, "b\u00fccher.example."],
         servers={HOST: OK}, netns=True, queries={HOST: [b"xn--bcher-kva.example.\r\n"]}, stdout=b"ok\n"),
    Case("an object that cannot be a domain name is left alone", ["--idn", "-h", HOST, "M\u00fcller", "GmbH"],
         servers={HOST: OK}, netns=True, queries={HOST: ["M\u00fcller GmbH\r\n".encode()]}, stdout=b"ok\n"),
    # Without -h as with it, an object holding "@" is no domain name.
    Case("a mail address is not converted", ["--idn", "user@b\u00fccher.example"], netns=True, stderr=b"",
         stdout=b"No whois server is known for this kind of object.\n"),
    Case("a name with no ASCII form", ["--idn", "-h", HOST, "b\u00fccher-.example"], servers={HOST: OK},
         netns=True, queries={HOST: []}, stdout=b"", status=2,
         stderr="Cannot convert b\u00fccher-.example to an ASCII domain name: "
                "string start/ends with forbidden hyphen.\n".encode()),
    # Typed in ISO-8859-1: the message says what is wrong and what to do. A
    # Windows command line reaches the program as UTF-16, always valid.
    *([] if harness.under_wine() else [
        Case("a name that is not UTF-8", ["--idn", "-h", HOST, "b\udcfccher.example"], servers={HOST: OK},
             netns=True, queries={HOST: []}, stdout=b"", status=2,
             stderr=b"Cannot convert b\xfccher.example to an ASCII domain name: it is not valid UTF-8, which --idn "
                    b"and RDAP need (without --idn, a lookup over port 43 sends the bytes as typed).\n"),
    ]),
]

if __name__ == "__main__":
    harness.main(CASES, netns=True)
