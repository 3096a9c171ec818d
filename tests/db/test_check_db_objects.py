#!/usr/bin/env python3
"""The statement-log check on small logs: one case a row."""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, "..", "..", "scripts", "lib", "check_db_objects.py")

SCHEMA = """
CREATE TABLE machines (machine_num VARCHAR(32));
DELIMITER $$
CREATE FUNCTION fnCompareNodes(a INT, b INT) RETURNS INT BEGIN RETURN 0; END$$
CREATE FUNCTION fnHelper(x DOUBLE) RETURNS DOUBLE DETERMINISTIC BEGIN RETURN x; END$$
CREATE PROCEDURE spTidy() BEGIN END$$
DELIMITER ;
CREATE OR REPLACE SQL SECURITY INVOKER VIEW vwMachineLatestStatus AS SELECT fnHelper(1) AS h;
CREATE VIEW vwOwn AS SELECT 1;
"""

USE = "\t\t    12 Query\tselect machine_num from vwMachineLatestStatus"
HEAD = "Time\t\t    Id Command\tArgument\n261216  8:00:01\t    11 Connect\troot@127.0.0.1 on merolan using TCP/IP\n"

# (name, log body, expected exit code)
CASES = [
    ("clean", USE, 0),
    ("definitions are the schema's loading",
     USE + "\n\t\t    11 Query\tCREATE FUNCTION fnHelper(x DOUBLE) RETURNS DOUBLE\nBEGIN\n  RETURN x;\nEND", 0),
    ("a prepared statement naming a helper function",
     USE + "\n\t\t    12 Prepare\tselect fnHelper(t) from machines", 1),
    ("an executed statement naming a helper, case ignored",
     USE + "\n\t\t    12 Execute\tselect FNHELPER(25.0) as x", 1),
    ("a helper on a continuation line",
     USE + "\n\t\t    12 Query\tselect machine_num,\n  fnhelper(t) as h\nfrom machines", 1),
    ("a procedure", USE + "\n261216  8:00:02\t    12 Query\tcall spTidy()", 1),
    ("an own view", USE + "\n\t\t    12 Query\tselect * from `vwOwn`", 1),
    ("a longer name is another name", USE + "\n\t\t    12 Query\tselect fnHelperTwo(1)", 0),
    ("a connect line is no statement", USE + "\n\t\t    13 Connect\tfnHelper@127.0.0.1 on x", 0),
    ("nothing of the module: skipped", "\t\t    12 Query\tselect 1", 77),
]


def run(schema, log_text):
    with tempfile.TemporaryDirectory() as d:
        s, l = os.path.join(d, "schema.sql"), os.path.join(d, "statements.log")
        with open(s, "w") as f:
            f.write(schema)
        if log_text is not None:
            with open(l, "w") as f:
                f.write(log_text)
        return subprocess.run([sys.executable, CHECK, l, s], capture_output=True, text=True)


def main():
    failures = 0
    for name, body, expected in CASES:
        r = run(SCHEMA, HEAD + body + "\n")
        if r.returncode != expected:
            failures += 1
            print(f"FAIL {name}: exit {r.returncode}, expected {expected}\n{r.stdout}{r.stderr}")
        else:
            print(f"ok   {name}")
    r = run(SCHEMA, None)
    if r.returncode != 2:
        failures += 1
        print(f"FAIL a missing log: exit {r.returncode}, expected 2")
    else:
        print("ok   a missing log")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
