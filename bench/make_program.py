#!/usr/bin/env python3
"""Writes a large PC-1360 BASIC program text of one shape:
make_program.py PATH MEGABYTES [lf] [SHAPE]

Shapes (the scan's cost differs with each):
  mixed    one statement a line, as programs are typed (the default)
  dense    short lines dense with keywords, numbers and quoted strings, statements joined by ':'
  strings  long lines of quoted strings, blanks inside them
  data     lines of DATA numbers
"""
import random
import sys

STATEMENTS = [
    'PRINT "TOTAL: ";T', "FOR I=1 TO N", "NEXT I", 'INPUT "VALUE? ";V', "IF A>B THEN GOTO {n}",
    "GOSUB {n}", "RETURN", "LET X=X+1", "A$=MID$ (B$,I,1)", "REM *** SECTION ***",
    "C=INT (RND 6)+1", "BEEP 2 : WAIT 64", 'PRINT USING "###.##";S', "DATA 31,28,31,30,31",
    "READ M(I)", "IF X=0 THEN PRINT \"ZERO\" : END", "Y=SIN X*COS X", "POKE 8000,A",
]

# Short statements, three to five of them a line.
DENSE = [
    "A=1", "B=B+2", 'PRINT "A";A', "GOTO {n}", "IF A THEN B=0", "X=SIN Y", "N=N-1", "GOSUB {n}",
    'PRINT "N=";N', "Z=INT X", "FOR I=1 TO 9", "NEXT I", "C=C*3", "K=ASC A$", 'A$="Q"', "END",
]

WORDS = ["THE", "SCORE", "IS", "PRESS", "ANY", "KEY", "TO", "GO", "ON", "YOUR", "TURN", "NOW",
         "LEVEL", "AND", "TRY", "AGAIN", "OR", "STOP", "GAME", "OVER", "TIME", "LEFT", "PRINT"]


def mixed_line(rnd):
    return rnd.choice(STATEMENTS).replace("{n}", str(rnd.randrange(10, 9990, 10)))


def dense_line(rnd):
    parts = [rnd.choice(DENSE) for _ in range(rnd.randrange(3, 6))]
    return ":".join(parts).replace("{n}", str(rnd.randrange(10, 9990, 10)))


def strings_line(rnd):
    # Up to 80 characters with the line number: as long as the PC-1360 edits a line.
    texts = []
    while True:
        text = " ".join(rnd.choice(WORDS) for _ in range(rnd.randrange(3, 8)))
        candidate = texts + [text]
        if len('PRINT "' + '";"'.join(candidate) + '"') > 70:
            break
        texts = candidate
    return 'PRINT "' + '";"'.join(texts or [text[:60]]) + '"'


def data_line(rnd):
    return "DATA " + ",".join(str(rnd.randrange(0, 1000)) for _ in range(rnd.randrange(8, 16)))


SHAPES = {"mixed": mixed_line, "dense": dense_line, "strings": strings_line, "data": data_line}


def main():
    path, megabytes = sys.argv[1], float(sys.argv[2])
    rest = sys.argv[3:]
    line_end = "\r\n"
    if rest and rest[0] == "lf":
        line_end = "\n"
        rest = rest[1:]
    make_line = SHAPES[rest[0] if rest else "mixed"]
    target = int(megabytes * 1024 * 1024)
    rnd = random.Random(1360)
    chunks, size, number = [], 0, 10
    with open(path, "w", newline="") as out:
        while size < target:
            line = f"{number} {make_line(rnd)}{line_end}"
            chunks.append(line)
            size += len(line)
            number = number + 10 if number < 65000 else 10
            if len(chunks) >= 10000:
                out.write("".join(chunks))
                chunks.clear()
        out.write("".join(chunks))


if __name__ == "__main__":
    main()
