#!/usr/bin/env python3
"""Every message the manual quotes in its tables of messages is one the program can produce.

The tables: the columns titled "message" in doc/operating.md, and the tags of the manual page's
DIAGNOSTICS. Each quoted text is cut at its placeholders (USER, HOST, N, "…" and the like) and at
the values it shows as examples (numbers, absolute paths); each piece left must be made of texts
of at least four characters that stand in the program's string literals (adjacent literals
joined), as the program puts a message together from its texts and constants, or that the
program passes on from a server or a driver, listed below with their origin.

    messages_test.py SOURCE_DIR
"""
import functools
import re
import sys
from pathlib import Path

ROOT = Path(sys.argv[1])

# Words the pages write in place of a value the message carries.
PLACEHOLDERS = (r"USER|HOST|PORT|PATH|NAME|FILE|TEXT|REASON|QUERY|FIELD|KIND|KEYWORD|ENTRY|LIST|MS|N|F|CODE"
                r"|COMPANY|SERIES|YEAR|NUMBER|LINE|TABLE")
# Texts of others that the program passes on as they come, after its own prefix.
FOREIGN = [
    # MariaDB's server and its client library (Connector/C), after "SQL Error: "
    "Access denied for user", "(using password: YES)", "DELETE command denied to user",
    "for table", "Can't connect to server on", "Unknown server host", "(115)", "(-2)",
    "Lost connection to server during query", "Server has gone away",
    "TLS/SSL error: SSL is required, but the server does not support it",
    "TLS/SSL error: self-signed certificate in certificate chain", "TLS/SSL error:",
    "WSREP has not yet prepared node for application use",
    # a table's engine, as the server names it
    "MyISAM",
    # FreeTDS, unixODBC and Microsoft's ODBC driver, as the ERP's errors
    "[FreeTDS][SQL Server]Login failed for user",
    "[Microsoft][ODBC Driver 18 for SQL Server][SQL Server]Login failed for user",
    "[FreeTDS][SQL Server]Unable to connect: Adaptive Server is unavailable or does not exist",
    "Unknown host machine name", "[FreeTDS][SQL Server]Timeout expired",
    "[FreeTDS][SQL Server]Database 'NEGOCIO' does not exist.",
    "[unixODBC][Driver Manager]Can't open lib", ": file not found",
    "[unixODBC][Driver Manager]Data source name not found and no default driver specified",
    "[Microsoft][ODBC Driver 18 for SQL Server]SSL Provider: "
    "[error:0A000086:SSL routines::certificate verify failed:self-signed certificate]",
    # the system's texts of errno, after the program's "cannot write PATH: "
    "Permission denied", "Read-only file system",
]


def literals(text):
    """The string literals of C++ source text, adjacent ones joined, escapes read."""
    out, pieces = [], []
    pos = 0
    token = re.compile(r'R"([^(]*)\((.*?)\)\1"|"((?:[^"\\\n]|\\.)*)"|//[^\n]*|/\*.*?\*/|\s+|(.)',
                       re.S)
    for m in token.finditer(text):
        if m.group(2) is not None:
            pieces.append(m.group(2))
        elif m.group(3) is not None:
            pieces.append(re.sub(r"\\(.)", lambda e: {"n": "\n", "t": "\t"}.get(e[1], e[1]),
                                 m.group(3)))
        elif m.group(4) is not None and pieces:
            if m.group(4) != "'":
                out.append("".join(pieces))
                pieces = []
    if pieces:
        out.append("".join(pieces))
    return out


def corpus():
    """The program's texts, a run of control characters in one as one blank, as in its records."""
    texts = []
    for folder in ("app", "config", "db", "sync", "platform"):
        for file in sorted((ROOT / folder).rglob("*")):
            if file.suffix in (".cpp", ".h"):
                texts += literals(file.read_text(encoding="utf-8", errors="replace"))
    return [re.sub(r"[\x00-\x1f]+", " ", t) for t in texts] + FOREIGN


def operating_messages():
    found = []
    header = None
    for line in (ROOT / "doc/operating.md").read_text(encoding="utf-8").splitlines():
        if not line.startswith("|"):
            header = None
            continue
        cells = [c.strip() for c in re.split(r"(?<!\\)\|", line.strip().strip("|"))]
        if header is None:
            header = cells
            continue
        if set(line) <= set("|-: "):
            continue
        for title, cell in zip(header, cells):
            if title == "message":
                found += re.findall(r"`([^`]+)`", cell)
    return found


def manual_messages():
    found = []
    section = tagged = False
    for line in (ROOT / "man/zovudevoziz.1").read_text(encoding="utf-8").splitlines():
        if line.startswith(".SH"):
            section = line == ".SH DIAGNOSTICS"
        if section and tagged and line.startswith(".B "):
            text = line[3:]
            text = re.sub(r"\\f[BIRP]", "", text)
            text = text.replace("\\(aq", "'").replace("\\-", "-").replace("\\(dq", '"')
            found.append(text.strip('"'))
        tagged = section and line == ".TP"
    return found


def pieces(message):
    """The literal parts of a quoted message, cut at placeholders, example values (numbers with
    their unit, absolute paths) and ellipses."""
    cut = re.split(r"(?<![A-Za-z_])(?:%s)(?![A-Za-z_])|…|\.\.\.|(?<![\w.])/[\w./-]+"
                   r"|\b\d+(?: s| ms)?\b" % PLACEHOLDERS, message)
    return [p for p in cut if len(re.sub(r"\W", "", p)) >= 4]


def made_of(piece, joined):
    """Whether `piece` is texts of `joined` put together as the program puts its texts and
    constants together: the end of one text, whole texts, the start of one, each of four
    characters at least, blanks and punctuation between them. `joined` holds the texts, each
    between NUL characters."""

    @functools.cache
    def rest(start, first):
        """Whether piece[start:] is made so, its first run beginning a text unless `first`."""
        i = start
        while i < len(piece) and not re.match(r"\w", piece[i]):
            i += 1
        if i == len(piece):
            return True
        for end in range(len(piece), i + 3, -1):
            run = piece[i:end]
            if not first and not any("\0" + piece[g:end] in joined for g in range(start, i + 1)):
                continue
            if run in joined and (end == len(piece) or (run + "\0" in joined and rest(end, False))):
                return True
        return False

    return rest(0, True)


def main():
    joined = "\0" + "\0".join(corpus()) + "\0"
    messages = operating_messages() + manual_messages()
    if len(messages) < 20:
        print(f"only {len(messages)} messages found in the tables: the parsing is broken")
        return 1
    missing = []
    for message in messages:
        for piece in pieces(message):
            if not made_of(piece, joined):
                missing.append(f"{message!r}: {piece!r}")
    for line in missing:
        print("no source says", line)
    print(f"{len(messages)} messages, {len(missing)} pieces found nowhere")
    return 1 if missing else 0


sys.exit(main())
