#!/usr/bin/env python3
"""The manual pages against the programs' own help.

Each page renders through man and groff without a warning, and lists the
options (for tquill51 the option words, for tqtable the commands, for tqdata
the keys) that the program's --help lists, no more and no fewer.

    man_pages_test.py CASE MAN_DIR PROGRAM
"""
import os
import re
import subprocess
import sys
import tempfile


def fail(message):
    print(f"FAIL: {message}", file=sys.stderr)
    sys.exit(1)


def render_warnings(page):
    """The warnings of man -l and of groff -ww for a page; empty when clean."""
    env = dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8", MAN_KEEP_STDERR="1")
    warnings = []
    man = subprocess.run(["man", "--warnings=w", "-l", page], env=env, capture_output=True,
                         text=True)
    if man.returncode != 0 or man.stderr.strip():
        warnings.append(f"man -l: exit {man.returncode}: {man.stderr.strip()}")
    if "NAME" not in man.stdout or "SYNOPSIS" not in man.stdout:
        warnings.append("man -l rendered no NAME or SYNOPSIS")
    groff = subprocess.run(["groff", "-man", "-ww", "-z", page], capture_output=True, text=True)
    if groff.returncode != 0 or groff.stderr.strip():
        warnings.append(f"groff -ww: exit {groff.returncode}: {groff.stderr.strip()}")
    return warnings


def sections(page):
    """Section name -> its source lines."""
    result, name = {}, None
    with open(page, encoding="utf-8") as f:
        for line in f.read().splitlines():
            m = re.match(r'^\.SH\s+"?([^"]*)"?', line)
            if m:
                name = m.group(1).strip()
                result[name] = []
            elif name:
                result[name].append(line)
    return result


def plain(roff_line):
    """The text of a roff line: font macros, font changes and escapes gone."""
    text = re.sub(r"^\.(B|I|BR|RB|BI|IB|IR|RI)\s+", "", roff_line)
    text = re.sub(r"\\f[BIRP]", "", text)
    text = text.replace("\\-", "-").replace("\\e", "\\").replace('"', "")
    return text


def tags(lines):
    """The plain text of each .TP tag of a section."""
    return [plain(lines[i + 1]) for i, line in enumerate(lines[:-1]) if line.startswith(".TP")]


DASHED = re.compile(r"(?<![\w-])(--?[A-Za-z][A-Za-z-]*)")


def dashed(text):
    return set(DASHED.findall(text))


def help_text(program, args):
    with tempfile.TemporaryDirectory() as work:
        run = subprocess.run([program] + args, cwd=work, stdin=subprocess.DEVNULL,
                             capture_output=True, text=True, timeout=60,
                             env=dict(os.environ, XDG_CONFIG_HOME=work))
    if run.returncode != 0:
        fail(f"{os.path.basename(program)} {' '.join(args)} exited {run.returncode}: {run.stderr}")
    return run.stdout


def compare(what, from_help, from_page):
    if from_help != from_page:
        fail(f"{what}: only in --help: {sorted(from_help - from_page)}; "
             f"only in the page: {sorted(from_page - from_help)}")


def check_tquill51(page, program):
    # The help screen names every option word, HELP and ATTORNEY too.
    words = set(re.findall(r"TQUILL51 (\w+)", help_text(program, ["HELP"])))
    listed = {t.split()[0] for t in tags(sections(page)["OPTIONS"])}
    compare("tquill51 option words", words, listed)


def check_tqtable(page, program):
    text = help_text(program, ["--help"])
    block = text.split("Commands:\n", 1)[1].split("\n\n", 1)[0]
    commands = {line.split()[0] for line in block.splitlines() if line.strip()}
    page_sections = sections(page)
    compare("tqtable commands", commands, {t.split()[0] for t in tags(page_sections["COMMANDS"])})
    options = dashed(text)
    for command in sorted(commands):
        options |= dashed(help_text(program, [command, "--help"]))
    compare("tqtable options", options, dashed(" ".join(tags(page_sections["OPTIONS"]))))


def check_tqdata(page, program):
    text = help_text(program, ["--help"])
    page_sections = sections(page)
    compare("tqdata options", dashed(text) | {"--help", "-h"},
            dashed(" ".join(tags(page_sections["OPTIONS"]))))
    # The key column of the help: 19 characters after an indent of 2.
    block = text.split("In the fields:\n", 1)[1]
    keys = set()
    for line in block.splitlines():
        if not line.startswith("  "):
            break
        column = line[2:21].strip()
        keys |= {k.strip() for k in column.split(",") if k.strip()}
    page_keys = {k.strip() for t in tags(page_sections["KEYS"]) for k in t.split(",")}
    compare("tqdata keys", keys, page_keys)


def check_dashed_options(page, program):
    text = help_text(program, ["--help"])
    compare(f"{os.path.basename(program)} options", dashed(text),
            dashed(" ".join(tags(sections(page)["OPTIONS"]))))


CHECKS = {"tquill51": check_tquill51, "tqtable": check_tqtable, "tqdata": check_tqdata}


def main():
    name, man_dir, program = sys.argv[1:4]
    page = os.path.join(man_dir, f"{name}.1")
    warnings = render_warnings(page)
    if warnings:
        fail(f"{page}: " + "; ".join(warnings))
    page_sections = sections(page)
    for needed in ("NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS", "EXAMPLES"):
        if needed not in page_sections:
            fail(f"{page} has no {needed} section")
    CHECKS.get(name, check_dashed_options)(page, program)
    print(f"{name}(1): renders cleanly and agrees with --help")


if __name__ == "__main__":
    main()
