#!/usr/bin/env python3
"""Checks a server's general query log for statements that name a stored
routine or view the plant's application database does not have.

    check_db_objects.py GENERAL_LOG SCHEMA_SQL

The plant's database offers the module fnCompareNodes, fnHasPrivilege and
vwMachineLatestStatus and no other routine or view. The reference schema
(SCHEMA_SQL) defines more, helpers that its own view body uses; a statement
that names one works here and fails on every plant. Definitions themselves
(CREATE, DROP, ALTER) are the schema's loading, not the program's use.

Exit 0 when no statement names a helper, 1 when one does (each listed), 2 when
there is no log, 77 (skipped) when the log holds no statement that uses the
plant's routines or views, as after a run of a few tests that read none.
"""
import re
import sys

ALLOWED = {"fncomparenodes", "fnhasprivilege", "vwmachinelateststatus"}

DEFINITION = re.compile(
    r"\bCREATE\s+(?:OR\s+REPLACE\s+)?(?:DEFINER\s*=\s*\S+\s+)?(?:SQL\s+SECURITY\s+\w+\s+)?"
    r"(?:ALGORITHM\s*=\s*\w+\s+)?(FUNCTION|PROCEDURE|VIEW)\s+(?:IF\s+NOT\s+EXISTS\s+)?`?(\w+)`?",
    re.IGNORECASE)
# "[time]\t   id Command\targument": the first line of an entry; other lines
# continue the statement before.
ENTRY = re.compile(r"^(?:\d{6}\s+\d{1,2}:\d\d:\d\d)?\s+\d+\s+(\w[\w ]*?)\t(.*)$")
SENT = {"Query", "Prepare", "Execute"}
DDL = re.compile(r"^\s*(?:/\*.*?\*/\s*)*(CREATE|DROP|ALTER|SHOW\s+CREATE)\b", re.IGNORECASE | re.DOTALL)


def schema_objects(schema_text):
    """Names of the routines and views the schema defines, lower case."""
    return {m.group(2).lower() for m in DEFINITION.finditer(schema_text)}


def statements(log_lines):
    """The statements a client sent, one string each (multi-line kept)."""
    current = None
    for line in log_lines:
        m = ENTRY.match(line)
        if m:
            if current is not None:
                yield current
            current = m.group(2) if m.group(1) in SENT else None
        elif current is not None:
            current += "\n" + line
    if current is not None:
        yield current


def offences(log_lines, helpers):
    """(statement, helper) for each statement that names a helper, and the
    number of statements that name an allowed object."""
    words = re.compile(r"\b(" + "|".join(sorted(map(re.escape, helpers))) + r")\b", re.IGNORECASE) \
        if helpers else None
    allowed = re.compile(r"\b(" + "|".join(sorted(ALLOWED)) + r")\b", re.IGNORECASE)
    found, used = [], 0
    for stmt in statements(log_lines):
        if DDL.match(stmt):
            continue
        if allowed.search(stmt):
            used += 1
        if words:
            m = words.search(stmt)
            if m:
                found.append((stmt, m.group(1)))
    return found, used


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    with open(argv[2], encoding="utf-8") as f:
        helpers = schema_objects(f.read()) - ALLOWED
    try:
        with open(argv[1], encoding="utf-8", errors="replace") as f:
            found, used = offences(f.read().splitlines(), helpers)
    except FileNotFoundError:
        print(f"no statement log at {argv[1]}", file=sys.stderr)
        return 2
    if used == 0:
        print("the statement log holds no statement naming the plant's routines or views: "
              "nothing to judge", file=sys.stderr)
        return 77
    for stmt, name in found:
        print(f"names {name}, which the plant's database does not have:\n  {stmt[:400]}")
    print(f"{used} statement(s) use the plant's routines and views; "
          f"{len(found)} name the reference schema's own helpers ({', '.join(sorted(helpers)) or 'none'})")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
