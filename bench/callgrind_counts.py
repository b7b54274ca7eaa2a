#!/usr/bin/env python3
"""Instructions per call of the named functions of a benchmark program, counted with
callgrind: repeatable where the machine's timings are not.

  bench/callgrind_counts.py build/bench/page_loop_bench input_loop_pass page_copy

Each name is a substring of the function names callgrind records (for example
"command_with_store<std::array<int, 22"); a name must match one function only. A
function's count includes everything it calls. Callgrind counts each byte moved by a
`rep movsb` (how the C library copies large blocks on this machine) as one instruction,
so a page copy weighs far more in these counts than in time.
"""
import os
import re
import subprocess
import sys
import tempfile
from collections import defaultdict


def parse(path):
    """Returns {function: inclusive instructions} and {function: calls}."""
    names = {}
    inclusive = defaultdict(int)
    calls = defaultdict(int)
    current = None
    callee = None

    def name_of(field):
        match = re.match(r"\((\d+)\)(?: (.*))?", field)
        if not match:
            return field
        if match.group(2) is not None:
            names[match.group(1)] = match.group(2)
        return names[match.group(1)]

    with open(path) as events:
        for line in events:
            line = line.rstrip("\n")
            if line.startswith("fn="):
                current = name_of(line[3:])
            elif line.startswith("cfn="):
                callee = name_of(line[4:])
            elif line.startswith("calls="):
                calls[callee] += int(line[6:].split()[0])
            elif line and (line[0].isdigit() or line[0] in "+-*"):
                parts = line.split()
                cost = int(parts[1]) if len(parts) > 1 else 0
                # A cost line after calls= is the call's inclusive cost; any other is the
                # function's own.
                if current is not None:
                    inclusive[current] += cost
    return inclusive, calls


def main():
    if len(sys.argv) < 3:
        sys.exit(f"usage: {sys.argv[0]} <benchmark program> <function>...")
    program, wanted = sys.argv[1], sys.argv[2:]
    with tempfile.TemporaryDirectory() as work:
        out = os.path.join(work, "callgrind.out")
        subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}",
                        program, "--benchmark_min_time=0.05"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        inclusive, calls = parse(out)
    for want in wanted:
        found = [f for f in inclusive if want in f and calls.get(f)]
        if len(found) != 1:
            sys.exit(f"{want}: {len(found)} functions match")
        f = found[0]
        print(f"{want:40} {inclusive[f] / calls[f]:10.0f} instructions per call ({calls[f]} calls)")


if __name__ == "__main__":
    main()
