"""The README's Python examples, run as written: each `>>>` line with the output shown below it
(times and node counts blanked, as they vary with the machine and the engine's tuning; `...`
there stands for anything). Lines with `...` in the code are
sketches, not run."""

import os
import re
import unittest

README = os.path.join(os.path.dirname(__file__), "..", "..", "README.md")
TIMES = re.compile(r"'(ms|seconds|nodes)': [0-9.]+")


def examples():
    with open(README, encoding="utf-8") as f:
        lines = f.read().split("\n")
    found = []
    for i, line in enumerate(lines):
        if not line.startswith("    >>> "):
            continue
        code = line[8:].split("   #")[0].strip()
        shown = []
        for after in lines[i + 1:]:
            if not after.startswith("    ") or after.startswith("    >>>"):
                break
            shown.append(after[4:])
        found.append((code, "\n".join(shown)))
    return found


class ReadmeExamples(unittest.TestCase):
    def test_print_what_the_readme_shows(self):
        found = examples()
        self.assertTrue(any("ddsolve.leads(" in code for code, _ in found), "no leads example")
        names = {}
        for code, shown in found:
            if "..." in code:
                continue
            if code.startswith("import ") or re.match(r"^\w+ = ", code):
                exec(code, names)
                continue
            got = TIMES.sub(r"'\1': 0", repr(eval(code, names)))
            if not shown:
                continue
            pattern = re.escape(TIMES.sub(r"'\1': 0", shown)).replace(r"\.\.\.", ".*?")
            self.assertRegex(got, "^" + pattern + "$", code)


if __name__ == "__main__":
    unittest.main()
