#!/usr/bin/env python3
"""The documents name only what exists.

Reads README.md and docs/*.md and checks what their code (`spans` and fenced
blocks) names against the tree and the built servers, so that a renamed
option, script, setting or target fails the suite rather than the reader:

- an option of cribbage-lobby, cribbage-stun or cribbage-webservice (--name)
  is listed by that server's --help; an option written without its program
  belongs to the program its section's heading names (a heading with the
  program's name in it), and outside such a section to one of the three;
- in a table with a "Default" column, a row that names a server's option
  gives the number its --help gives as its default;
- a game word (-frametime) is one the game's code looks for;
- a setting (CRIBBAGE_...) is read by the program's own code: in the code
  folders and tools/ a name in a string literal outside comments counts, and
  nowhere else; a setting that only docs/testing.md or docs/performance.md
  names (the tests' and the measuring scripts' own) may instead be read by
  tests/, bench/ or scripts/ (getenv, os.environ, $NAME), again outside
  comments. A test that sets a setting, or a comment that names it, is no
  reader, so a setting the program stops reading fails the check;
- a CMake option (-DNAME=...) is an option() of the tree's CMakeLists.txt;
- a target (--target NAME, bench_..., test_...) is one the CMake files make;
- a path under scripts/, bench/, tools/, tests/, docs/ or .ci/ exists;
- a link to another document, a picture or a heading there exists.

Nothing is started but the servers' --help.

Usage: check_docs.py SOURCE_ROOT BUILD_DIR [DOCS_ROOT]
DOCS_ROOT (default SOURCE_ROOT) is where README.md and docs/ are read from.
To document a new option, name it in a code span in the right section; a
new server is one more entry in SERVERS.
"""
import glob
import os
import re
import subprocess
import sys

SERVERS = ("cribbage-lobby", "cribbage-stun", "cribbage-webservice")
# Programs of others whose options are theirs to check: what follows them in
# a span is not ours, except the CMake options and targets named with cmake.
OTHERS = {"cmake", "ctest", "taskset", "valgrind", "sqlite3", "curl", "git", "cp", "mv", "rm", "mkdir", "ls",
          "kill", "Xvfb", "xdotool", "strace", "perf", "env", "bash", "python3", "rsync", "tar", "ss", "ulimit",
          "clang-format-14", "apt-get", "nice", "systemctl", "gdb", "ninja", "LP_NUM_THREADS=0", "sudo"}
CHECKED_FOLDERS = ("scripts/", "bench/", "tools/", "tests/", "docs/", ".ci/")
# Where the program's own code lies, and where the tests' and measurers' does.
PROGRAM_FOLDERS = ("Engine", "cards", "game", "app", "players", "network", "online", "decks", "browser", "tools")
HARNESS_FOLDERS = ("tests", "bench", "scripts", ".ci")
# The documents of the tests and the measurements, whose own settings the
# harness may read.
HARNESS_DOCUMENTS = ("testing.md", "performance.md")
SETTING = r"CRIBBAGE_[A-Z0-9_]+"
# Not where the program reads its names: the checks' own tests plant wrong ones.
SKIPPED_DIRS = {".git", "docs", "layers"}


def code_texts(text):
    """(heading path, code text, table row cells or None) for each code span
    and each line of a fenced block, with the headings above it."""
    headings = []  # (level, text)
    in_block = False
    table_header = None
    for line in text.split("\n"):
        if line.startswith("```"):
            in_block = not in_block
            continue
        if in_block:
            yield list(headings), line, None, None
            continue
        m = re.match(r"^(#{1,6})\s+(.*)$", line)
        if m:
            level = len(m.group(1))
            headings = [h for h in headings if h[0] < level] + [(level, m.group(2))]
            table_header = None
            continue
        row = None
        if line.startswith("|"):
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if table_header is None:
                table_header = [c.lower() for c in cells]
            elif not all(re.fullmatch(r":?-+:?", c) for c in cells):
                row = cells
        else:
            table_header = None
        for span in re.findall(r"`([^`]+)`", line):
            yield list(headings), span, row, table_header


def section_server(headings):
    for _, heading in reversed(headings):
        for server in SERVERS:
            if server in heading:
                return server
    return None


def server_help(build, server):
    """{option: its help text} from the server's --help."""
    program = os.path.join(build, server)
    if not os.access(program, os.X_OK):
        program = os.path.join(build, "tools", server)
    env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0")
    try:
        out = subprocess.run([program, "--help"], capture_output=True, text=True, timeout=120, env=env)
    except OSError as error:
        sys.exit(f"check_docs: cannot run {server} --help: {error}")
    if out.returncode != 0:
        sys.exit(f"check_docs: {server} --help ended with status {out.returncode}")
    options, current = {"--help": "", "-h": ""}, None
    for line in out.stdout.split("\n"):
        m = re.match(r"^\s+(--[a-z][a-z0-9-]*|-h)\b(.*)$", line)
        if m:
            current = m.group(1)
            options[current] = m.group(2)
        elif current and line.startswith("   "):
            options[current] += " " + line.strip()
        else:
            current = None
    return options


def first_number(text):
    m = re.search(r"\d[\d,.]*", text)
    return m.group(0).replace(",", "").rstrip(".") if m else None


def help_default(help_text):
    m = re.search(r"default:? (\d[\d,.]*)", help_text)
    return m.group(1).replace(",", "").rstrip(".") if m else None


def source_files(root, folders):
    for top in folders:
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs[:] = [d for d in dirs if d not in SKIPPED_DIRS and not d.startswith("build")]
            for name in files:
                if name.endswith((".cpp", ".h", ".c", ".sh", ".py")) or name == "run":
                    yield os.path.join(folder, name)


def without_comments(path, text):
    """The code of a source file with its comments blanked: // and /* */ in
    C and C++ (string and character literals kept whole), # lines and
    trailing # comments in shell and Python."""
    if path.endswith((".cpp", ".h", ".c")):
        return re.sub(r'//[^\n]*|/\*.*?\*/|("(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\')',
                      lambda m: m.group(1) or " ", text, flags=re.S)
    return re.sub(r'(?m)(^|\s)#(?![{!]).*$', r"\1", text)


def settings_read(path, text, harness):
    """The settings this file reads. In the program's code a name in a
    string literal counts (getenv("NAME"), a table of names and defaults);
    in the harness only a read does (getenv, os.environ, $NAME), as tests
    also set the program's settings for it."""
    code = without_comments(path, text)
    if path.endswith((".cpp", ".h", ".c")):
        if harness:
            return set(re.findall(r'getenv\(\s*"(' + SETTING + r')"', code))
        return {name for literal in re.findall(r'"(?:\\.|[^"\\\n])*"', code)
                for name in re.findall(SETTING, literal)}
    if path.endswith(".py"):
        found = set(re.findall(r'(?:getenv|environ\.get|environ\[)\(?\s*["\'](' + SETTING + r')["\']', code))
        return found if harness else found | set(re.findall(r'["\'](' + SETTING + r')["\']', code))
    return set(re.findall(r'\$\{?(' + SETTING + r')\b', code))


def read(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def cmake_names(root):
    """The CMake options and the targets the tree's CMake files make."""
    options, targets = set(), set()
    for path in glob.glob(os.path.join(root, "**", "CMakeLists.txt"), recursive=True):
        if os.path.relpath(path, root).startswith("build"):
            continue
        text = read(path)
        options.update(re.findall(r"^\s*option\((\w+)", text, re.M))
        targets.update(re.findall(
            r"\b(?:add_executable|add_library|add_custom_target|cribbage_tests|cribbage_library)\(([\w.+-]+)", text))
    targets.update("bench_" + os.path.splitext(os.path.basename(p))[0]
                   for p in glob.glob(os.path.join(root, "bench", "*.cpp")))
    targets.update("test_" + d.lower() for d in os.listdir(os.path.join(root, "tests"))
                   if os.path.isdir(os.path.join(root, "tests", d)))
    return options, {t for t in targets if "$" not in t}


def slug(heading):
    heading = re.sub(r"[`*_]", "", heading).strip().lower()
    return re.sub(r"\s", "-", re.sub(r"[^\w\s-]", "", heading))


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    root, build = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    docs_root = os.path.abspath(sys.argv[3]) if len(sys.argv) == 4 else root
    documents = [os.path.join(docs_root, "README.md")] + sorted(glob.glob(os.path.join(docs_root, "docs", "*.md")))

    helps = {server: server_help(build, server) for server in SERVERS}
    any_option = set().union(*helps.values())
    program_settings, harness_settings = set(), set()
    game_words = set()
    for path in source_files(root, PROGRAM_FOLDERS):
        text = read(path)
        program_settings.update(settings_read(path, text, harness=False))
        if path.endswith(".cpp"):
            game_words.update(re.findall(r"\"(-[a-z]+)\"", text))
    for path in source_files(root, HARNESS_FOLDERS):
        harness_settings.update(settings_read(path, read(path), harness=True))
    cmake_options, targets = cmake_names(root)
    # The program's settings: those the player and the operator are told of
    # are read by the program itself, whoever else reads them.
    player_documents = [d for d in documents if os.path.basename(d) not in HARNESS_DOCUMENTS]
    told_players = set()
    for document in player_documents:
        told_players.update(re.findall(SETTING, read(document)))

    faults = []

    def fault(document, what):
        faults.append(f"{os.path.relpath(document, docs_root)}: {what}")

    for document in documents:
        text = read(document)
        for headings, code, row, header in code_texts(text):
            tokens = code.split()
            program = None
            after_target = False
            for token in tokens:
                word = token.strip(",;:()[]'\"")
                if not word:
                    continue
                base = os.path.basename(word)
                for setting in re.findall(SETTING, word):
                    if setting in cmake_options or setting in program_settings:
                        continue
                    if setting in harness_settings and setting not in told_players:
                        continue
                    fault(document, f"setting {setting} is read by no code of the program"
                          + (" (only by the tests or scripts)" if setting in harness_settings else ""))
                if word.startswith(CHECKED_FOLDERS) and "<" not in word:
                    path = os.path.join(root, word)
                    if not (os.path.exists(path) or glob.glob(path) or glob.glob(path + ".*")):
                        fault(document, f"{word} does not exist")
                if program == "cmake" and after_target and not word.startswith("-"):
                    if word not in targets:
                        fault(document, f"target {word} is made by no CMake file")
                    continue
                if base in SERVERS or base == "cribbage" or base == "run.sh" or word in OTHERS:
                    program = base if base in SERVERS or base in ("cribbage", "run.sh") else word
                    after_target = False
                    continue
                if re.fullmatch(r"(bench|test)_\w+", base):
                    if base not in targets:
                        fault(document, f"target {base} is made by no CMake file")
                    program = base
                    continue
                if program == "cmake":
                    m = re.match(r"-D(\w+)=", word)
                    if m and not m.group(1).startswith("CMAKE_") and m.group(1) not in cmake_options:
                        fault(document, f"CMake option {m.group(1)} is not an option() of the tree")
                    after_target = word == "--target"
                    continue
                if re.fullmatch(r"--[a-z][a-z0-9-]*", word):
                    server = program if program in SERVERS else None
                    if program is None:
                        server = section_server(headings)
                    if server:
                        if word not in helps[server]:
                            fault(document, f"{server} has no option {word} (its --help does not list it)")
                        elif row and header and "default" in header and row[0].startswith("`" + word):
                            given, listed = first_number(row[header.index("default")]), help_default(helps[server][word])
                            if given and listed and given != listed:
                                fault(document, f"{server} {word}: default {given} here, {listed} in its --help")
                    elif program is None and word not in any_option:
                        fault(document, f"no server has an option {word}")
                elif re.fullmatch(r"-[a-z]{4,}", word) and program in (None, "cribbage", "run.sh"):
                    if word not in game_words:
                        fault(document, f"the game looks for no word {word} on its command line")
        # Links to documents, pictures and headings.
        for target in re.findall(r"\]\(([^)\s]+)\)", text):
            if re.match(r"[a-z]+:", target):
                continue
            path, _, anchor = target.partition("#")
            linked = os.path.normpath(os.path.join(os.path.dirname(document), path)) if path else document
            if not os.path.exists(linked):
                fault(document, f"link to {target}: no such file")
            elif anchor and linked.endswith(".md"):
                slugs = {slug(m) for m in re.findall(r"^#{1,6}\s+(.*)$", read(linked), re.M)}
                if anchor not in slugs:
                    fault(document, f"link to {target}: no such heading")

    for line in faults:
        print(line)
    if faults:
        print(f"check_docs: {len(faults)} name(s) in the documents do not exist")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
