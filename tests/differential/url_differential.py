"""Compares the client's URL parser, host parser and reference resolver with Node's URL over a
generated table of hosts and redirect references (fixed seed, so every run checks the same).

Usage: url_differential.py PROBE [NODE]. Fails on any disagreement except the documented
refusals: credentials, schemes other than http and https, and international names that
libidn2 (IDNA2008) refuses where UTS #46 alone accepts them. Cases marked "strict" are built
from letters both readings take, so only their credentials may be refused."""

import collections
import json
import os
import pathlib
import random
import subprocess
import sys

# URL_DIFFERENTIAL_SEED explores other tables; CTest always checks the same one.
SEED = int(os.environ.get("URL_DIFFERENTIAL_SEED", "20261215"))
HOSTS = 6000
REFERENCES = 1500
HERE = pathlib.Path(__file__).resolve().parent

BASES = [
    "http://127.0.0.1:8080/.holvane/rpc.admin",
    "https://gw.example:8443/a/b/rpc?x=1#frag",
    "http://h//.holvane/rpc",
    "http://[::1]:8080/base/.holvane/rpc.admin",
]

# Each entry is a refusal the client makes on purpose, with the condition on Node's reading
# under which it stays a refusal rather than a fault.
DOCUMENTED_REFUSALS = {
    "builder error: credentials in the URL are not supported": lambda node: node["credentials"],
    "builder error: invalid Punycode label": lambda node: True,
    "builder error: invalid international domain name": lambda node: True,
}


def is_documented(case, ours, node):
    if "error" not in ours or "error" in node:
        return False
    if case.get("strict"):
        return ours["error"] == "builder error: credentials in the URL are not supported" and node["credentials"]
    if ours["error"].startswith("builder error: unsupported scheme "):
        return node["protocol"] not in ("http:", "https:")
    check = DOCUMENTED_REFUSALS.get(ours["error"])
    return check is not None and check(node)


def punycode_label(rng, letters):
    text = "".join(rng.choice(letters) for _ in range(rng.randint(1, 6)))
    return "xn--" + text.encode("punycode").decode("ascii")


UNICODE_LETTERS = (
    "äöüßçéñøåæœ"  # Latin
    "αβγδεςσ"  # Greek, final sigma
    "абвгдёж"  # Cyrillic
    "中文字域名"  # CJK
    "ＡＢｃ１２３．"  # full width, including the full-width dot
    "。｡"  # other dots that UTS #46 maps to '.'
    "\u00ad\u200c\u200d\u0301\u0308"  # soft hyphen, joiners, combining marks
    "אבגדعربي١٢"  # right-to-left scripts and their digits
    "😀☃ℌℍ⒈ﬁ"  # emoji, symbols and compatibility forms
    "\ufffd\u2028\u3000"  # replacement character and odd spaces
)

ASCII_PIECES = [
    "a", "b", "Z", "gw", "example", "localhost", "h-1", "-", "_", "*", "~", "!", "$", "&", "'", "(", ")",
    "+", ",", ";", "=", "%", "^", "|", "<", ">", "\"", "`", "{", "}", " ", "\t", "\n", "\x00", "\x01",
    "\x7f", "#", "?", "/", "\\", "[", "]", ":", "@", ".", "..", "xn--", "XN--", "xn--a", "xn--abc",
    "xn--br-via", "xn--4ca", "xn--ls8h", "xn--a-", "xn--zca", "xn--nxasmq6b", "0", "00", "08", "09",
]

PERCENT_PIECES = [
    "%2e", "%2E", "%31", "%32%37", "%41", "%61", "%C3%A4", "%c3%a4", "%E2%80%8D", "%00", "%25",
    "%2525", "%zz", "%2", "%", "%2F", "%3A", "%40", "%20", "%FF", "%C3", "%ED%A0%80", "%EF%BC%8E",
]


def ipv4_like(rng):
    parts = []
    for _ in range(rng.choice([1, 2, 3, 4, 4, 4, 5])):
        value = rng.choice([0, 1, 7, 10, 127, 255, 256, 65535, 65536, 16777215, 16777216, 4294967295,
                            4294967296, rng.randint(0, 300), rng.randint(0, 2**33)])
        form = rng.choice(["dec", "dec", "hex", "HEX", "oct", "empty", "junk"])
        if form == "dec":
            parts.append(str(value))
        elif form == "hex":
            parts.append(hex(value))
        elif form == "HEX":
            parts.append("0X" + format(value, "X"))
        elif form == "oct":
            parts.append("0" + format(value, "o"))
        elif form == "empty":
            parts.append(rng.choice(["", "0x", "0X"]))
        else:
            parts.append(rng.choice(["0x1g", "9a", "08", "1e2", "1_0"]))
    host = ".".join(parts)
    return host + rng.choice(["", "", "", ".", ".."])


def ipv6_like(rng):
    pieces = [format(rng.choice([0, 0, 0, 1, 0xFFFF, rng.randint(0, 0xFFFF)]), rng.choice(["x", "X", "04x"]))
              for _ in range(rng.randint(1, 9))]
    if rng.random() < 0.5:
        at = rng.randint(0, len(pieces))
        pieces = pieces[:at] + [""] + pieces[at:]
        if at == 0 or at == len(pieces) - 1:
            pieces.insert(at, "")
    text = ":".join(pieces)
    if rng.random() < 0.3:
        text += rng.choice([":1.2.3.4", "::ffff:127.0.0.1", ":01.2.3.4", ":1.2.3", ":256.1.1.1", ".1"])
    if rng.random() < 0.1:
        text += rng.choice(["%eth0", "g", " ", "]"])
    return "[" + text + "]"


def domain_like(rng):
    labels = []
    for _ in range(rng.randint(1, 4)):
        kind = rng.random()
        if kind < 0.35:
            labels.append("".join(rng.choice("abcxyzABCXYZ0129-") for _ in range(rng.randint(1, 8))))
        elif kind < 0.55:
            labels.append("".join(rng.choice(UNICODE_LETTERS) for _ in range(rng.randint(1, 5))))
        elif kind < 0.7:
            labels.append(punycode_label(rng, UNICODE_LETTERS))
        elif kind < 0.8:
            labels.append("".join(rng.choice(ASCII_PIECES) for _ in range(rng.randint(1, 2))))
        else:
            labels.append("".join(rng.choice(PERCENT_PIECES + ["a", "b", "."]) for _ in range(rng.randint(1, 4))))
    return ".".join(labels)


# Letters every reading takes in a label.
VALID_LETTERS = "äöüßçéñαβγабв中文字域名"

# The separators UTS #46 maps to '.': names are mapped whole before their labels are checked.
IDNA_DOTS = [".", ".", "\uff0e", "\u3002", "\uff61"]

# ASCII labels that IDNA2008 would refuse but the URL Standard's reading accepts.
ODD_ASCII_LABELS = ["-a", "a-", "-", "ab--c", "a--", "--a", "_x", "a" * 64, "0" * 70 + "1", "0x" + "0" * 66 + "7f"]


def soft_hyphened(label, rng):
    at = rng.randint(0, len(label))
    return label[:at] + "\u00ad" + label[at:]


def mapped_first_like(rng):
    """Names whose reading depends on mapping the whole name first: IDNA dots between labels,
    soft hyphens and full-width letters in "xn--" labels, ASCII labels beside international ones."""
    labels = []
    for _ in range(rng.randint(2, 4)):
        kind = rng.random()
        if kind < 0.25:
            labels.append("".join(rng.choice(VALID_LETTERS) for _ in range(rng.randint(1, 4))))
        elif kind < 0.5:
            label = punycode_label(rng, VALID_LETTERS)
            if rng.random() < 0.7:
                label = soft_hyphened(label, rng)
            if rng.random() < 0.3:
                label = rng.choice(["XN", "\uff58\uff4e", "Xn"]) + label[2:]
            labels.append(label)
        elif kind < 0.75:
            labels.append(rng.choice(ODD_ASCII_LABELS))
        else:
            labels.append(rng.choice(["127", "0", "1", "0x7f", "example", "\uff25\uff38\uff21\uff2d\uff30\uff2c\uff25"]))
    host = labels[0]
    for label in labels[1:]:
        host += rng.choice(IDNA_DOTS) + label
    return host + rng.choice(["", "", "", ".", "\u3002"])


def host_case(rng):
    kind = rng.random()
    if kind < 0.25:
        host = ipv4_like(rng)
    elif kind < 0.37:
        host = ipv6_like(rng)
    elif kind < 0.55:
        host = mapped_first_like(rng)
    else:
        host = domain_like(rng)
    # A name of valid letters and ASCII labels leaves the client no documented reason to refuse it.
    strict = kind >= 0.37 and kind < 0.55
    if rng.random() < 0.1:
        host = "".join(rng.choice(["%", ""]) + (format(ord(c), "02X") if ord(c) < 128 and rng.random() < 0.5 else c)
                       for c in host)
    user_info = rng.choice([""] * 40 + ["@", ":@", "::@", "u@", "u:p@", ":p@", "@@", "%40@"])
    port = rng.choice([""] * 16 + [":", ":80", ":0080", ":443", ":8443", ":65535", ":65536", ":x", ":-1"])
    scheme = rng.choice(["http://", "http://", "https://", "HTTP://", "http:", "http:\\\\", "https:/"])
    case = {"input": scheme + user_info + host + port + rng.choice(["/", "/x", "?q", "#f", ""])}
    if strict:
        case["strict"] = True
    return case


REFERENCE_STARTS = [
    "", "", "/", "\\", "//", "\\\\", "/\\", "\\/", "///", "\\\\\\", "http:", "HTTP:", "https:", "http://",
    "http:/", "http:\\", "http:\\\\", "https://", "https:/", "ftp:", "javascript:", "x:", "ht tp:", "1http:",
    "?", "#", "./", "../", "%2e/", "%2E%2e/", " \t", "\n//",
]

REFERENCE_PIECES = [
    "evil.example", "@evil.example", ":@evil.example", "u:p@evil.example", "127.0.0.1:8080", "127.0.0.1",
    "gw.example:8443", "[::1]:8080", "h", ":8080", "..", ".", "%2e", "%2E%2e", ".%2e", "a", "b c", "x",
    ".holvane", "rpc.admin", "?q=1", "?", "#f", "#", "/", "\\", "//", "é", "{}", "`", "'", "\"", "<>",
    "%41", "%zz", "\t", "\n", " ", "|", "^", "x;y", "@", ":", "0x7f.1", "%31%32%37.0.0.1",
]


def reference_case(rng):
    body = "".join(rng.choice(REFERENCE_PIECES) + rng.choice(["", "", "/", "\\"]) for _ in range(rng.randint(0, 5)))
    return {"base": rng.choice(BASES), "input": rng.choice(REFERENCE_STARTS) + body}


def run(command, cases):
    text = "".join(json.dumps(case, ensure_ascii=False) + "\n" for case in cases)
    done = subprocess.run(command, input=text.encode("utf-8"), capture_output=True, check=True)
    lines = done.stdout.decode("utf-8").splitlines()
    if len(lines) != len(cases):
        raise SystemExit(f"{command[0]} answered {len(lines)} lines for {len(cases)} cases")
    return [json.loads(line) for line in lines]


def main():
    probe = sys.argv[1]
    node = sys.argv[2] if len(sys.argv) > 2 else "node"
    rng = random.Random(SEED)
    cases = [host_case(rng) for _ in range(HOSTS)] + [reference_case(rng) for _ in range(REFERENCES)]
    ours = run([probe], cases)
    theirs = run([node, str(HERE / "url_reference.js")], cases)
    faults, documented, agreed, accepted = [], collections.Counter(), 0, 0
    for case, mine, reference in zip(cases, ours, theirs):
        if "error" in mine and "error" in reference:
            agreed += 1
        elif mine.get("href") is not None and mine.get("href") == reference.get("href"):
            agreed += 1
            accepted += 1
        elif is_documented(case, mine, reference):
            documented[mine["error"].split(" scheme ")[0] + (" scheme" if " scheme " in mine["error"] else "")] += 1
        else:
            faults.append((case, mine, reference))
    print(f"{len(cases)} cases ({HOSTS} hosts, {REFERENCES} references, seed {SEED}): {agreed} agree "
          f"({accepted} accepted alike), "
          f"{sum(documented.values())} documented refusals, {len(faults)} disagreements")
    for text, count in sorted(documented.items()):
        print(f"  refused where Node accepts: {count} x {text}")
    for case, mine, reference in faults[:40]:
        print(json.dumps(case, ensure_ascii=False), "client:", json.dumps(mine, ensure_ascii=False),
              "node:", json.dumps(reference, ensure_ascii=False))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
