#!/usr/bin/env python3
"""Writes a large, realistic PC-1360 BASIC program text: make_program.py PATH MEGABYTES [lf]."""
import random
import sys

STATEMENTS = [
    'PRINT "TOTAL: ";T', "FOR I=1 TO N", "NEXT I", 'INPUT "VALUE? ";V', "IF A>B THEN GOTO {n}",
    "GOSUB {n}", "RETURN", "LET X=X+1", "A$=MID$ (B$,I,1)", "REM *** SECTION ***",
    "C=INT (RND 6)+1", "BEEP 2 : WAIT 64", 'PRINT USING "###.##";S', "DATA 31,28,31,30,31",
    "READ M(I)", "IF X=0 THEN PRINT \"ZERO\" : END", "Y=SIN X*COS X", "POKE 8000,A",
]


def main():
    path, megabytes = sys.argv[1], float(sys.argv[2])
    line_end = "\n" if len(sys.argv) > 3 and sys.argv[3] == "lf" else "\r\n"
    target = int(megabytes * 1024 * 1024)
    rnd = random.Random(1360)
    chunks, size, number = [], 0, 10
    with open(path, "w", newline="") as out:
        while size < target:
            statement = rnd.choice(STATEMENTS).replace("{n}", str(rnd.randrange(10, 9990, 10)))
            line = f"{number} {statement}{line_end}"
            chunks.append(line)
            size += len(line)
            number = number + 10 if number < 65000 else 10
            if len(chunks) >= 10000:
                out.write("".join(chunks))
                chunks.clear()
        out.write("".join(chunks))


if __name__ == "__main__":
    main()
