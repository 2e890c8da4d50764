#!/usr/bin/python3
"""The installed tquill51 over a complete office, without a terminal.

Usage: tquill51_integration.py CASE, with TQ_PREFIX naming the install prefix
(and TQ_WPD2TEXT the wpd2text program, found on the PATH otherwise).

  all_databases  tquill51 COURTS CAPTIONS FORMS SIGNATURES ATTORNEY rewrites
                 every menu, primary file, the forms report and the form hooks;
  attorney_only  tquill51 ATTORNEY rewrites -START.PF and touches nothing else.

The test writes its fixture databases byte by byte, runs the program in a
session of its own (no controlling terminal, stdin from /dev/null), and then
compares every file on drive C: with what the model below computes from the
record layouts and the WordPerfect byte sequences. Every primary file and the
report are also read back with wpd2text, whose printed text must match the
record lines exactly. Any file written, changed or removed outside the model
fails the test.
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile

# ---------------------------------------------------------------- fixtures --

PRODUCT_DOS = "C:\\TQUILL\\"
FORMS_DOS = "C:\\FORMS\\"
LETTERS_DOS = "C:\\FORMS\\LETTERS\\"


def configuration_bytes(paths):
    """Eleven 45-byte path fields; a shorter path ends with 0x00."""
    out = b""
    for path in paths + [""] * (11 - len(paths)):
        field = path.encode("ascii")
        assert len(field) <= 45
        out += field + b"\x00" * (45 - len(field))
    assert len(out) == 495
    return out


def dbf_bytes(fields, records):
    """A dBASE III file: header, one descriptor per field, 0Dh, records, 1Ah.

    fields: (name, type, width, decimals); records: (deleted, [values]).
    """
    header_length = 32 + 32 * len(fields) + 1
    record_length = 1 + sum(f[2] for f in fields)
    out = struct.pack("<B3BIHH20x", 0x03, 126, 12, 22, len(records), header_length,
                      record_length)
    for name, kind, width, decimals in fields:
        out += struct.pack("<11sc4xBB14x", name.encode("ascii"), kind.encode("ascii"), width,
                           decimals)
    out += b"\x0d"
    assert len(out) == header_length
    for deleted, values in records:
        record = b"*" if deleted else b" "
        for (name, kind, width, decimals), value in zip(fields, values, strict=True):
            value = value.encode("ascii") if isinstance(value, str) else value
            assert len(value) <= width, (name, value)
            record += value.rjust(width) if kind == "N" else value.ljust(width)
        assert len(record) == record_length
        out += record
    return out + b"\x1a"


def char_fields(prefix, count, width):
    return [(f"{prefix}{i}", "C", width, 0) for i in range(1, count + 1)]


ATTORNEY_FIELDS = char_fields("ALINE", 13, 65)
COURT_FIELDS = [("CMENU_DESC", "C", 30, 0)] + char_fields("C_LINE", 5, 65)
CAPTION_FIELDS = [("BMENU_DESC", "C", 30, 0)] + char_fields("BLINE", 23, 30)
FORM_FIELDS = [("FORM_NUM", "N", 6, 3), ("FMENU_DESC", "C", 30, 0), ("FULL_DESC", "C", 65, 0),
               ("FILE_NAME", "C", 12, 0), ("NEED_SIG", "C", 1, 0)]
SIG_FIELDS = [("SMENU_DESC", "C", 25, 0), ("SIG_TYPE", "C", 1, 0)] + char_fields("SLINE", 14, 40)


# Header and record lengths the front end's fixed offsets rely on.
for fields, header, record in ((ATTORNEY_FIELDS, 449, 846), (COURT_FIELDS, 225, 356),
                               (CAPTION_FIELDS, 801, 721), (FORM_FIELDS, 193, 115),
                               (SIG_FIELDS, 545, 587)):
    assert 32 + 32 * len(fields) + 1 == header and 1 + sum(f[2] for f in fields) == record


def lines_of(given, count):
    assert len(given) <= count
    return list(given) + [""] * (count - len(given))


# The attorney block: a "?" on an earlier line, last line "Attorney(s) for ?".
ATTORNEY_ALL = lines_of([
    "JANE Q. SMITH (SBN 123456)",
    "",
    "SMITH & JONES LLP",
    "100 Main Street, Suite ?",
    "Springfield, CA 90000",
    "",
    "   Telephone: (555) 555-0100",
    "",
    "Attorney(s) for ?",
], 13)

# The second case: a "?" alone on line 2, a last line without " for " that
# holds two "?".
ATTORNEY_ONLY = lines_of([
    "ROBERT JONES (SBN 654321)",
    "?",
    "JONES LAW OFFICE",
    "",
    "Counsel ? and ?",
], 13)


def court_records():
    """21 courts, two pages; the first has lines 1 and 3, one holding "?"."""
    records = [(False, ["Superior Court, County", "  SUPERIOR COURT OF THE STATE OF CALIFORNIA  ",
                        "", "FOR THE COUNTY OF ?", "", ""])]
    for n in range(2, 22):
        lines = ["UNITED STATES DISTRICT COURT", "", f"DISTRICT NO. {n}", "", ""]
        if n % 3 == 0:
            lines[1] = "   (Bankruptcy Division ?)   "
        if n % 4 == 0:
            lines[4] = "CASE ? OF ?"
        if n == 9:
            lines = ["A" * 65, "B" * 65, "C" * 65, "D" * 65, "E" * 65]
        description = f"District court {n:02d}"
        if n == 7:
            description = " Municipal court"
        records.append((n == 5, [description] + lines))
    return records


CAPTION_RECORDS = [
    (False, ["Civil, plaintiff v. defendant"] + lines_of([
        "?,", "", "          Plaintiff,", "", "     v.", "", "?,", "",
        "          Defendant.", "______________________________"], 23)),
    (False, ["Probate estate"] + lines_of(["In re the Estate of ?"], 23)),
]

# Forms: (number, description, comments, file name, signature flag), two
# pages. The current form path moves to LETTERS and back; PLEAD1.WP is listed
# twice, so the second listing finds its hook already there.
def form_records():
    records = [
        (" 0.500", "Pleadings", "", "CATEGORY", "N"),
        (" 1.000", "Complaint", "General civil complaint", "PLEAD1.WP", "P"),
        (" 2.000", "Answer (old format)", "Still in WordPerfect 5.0", "ANSWER.WP", "P"),
        (" 3.500", "Cover letter", "", "LETTER1.WP", "L"),
        (" 4.000", " Retainer letter", "Fee agreement enclosed", "LETTER2.WP", "L"),
    ]
    for i in range(15):
        number = f"{5 + i / 4:6.3f}"
        if i == 0:
            records.append((number, "Complaint, letter copy", "", "PLEAD1.WP", "L"))
        elif i % 2:
            records.append((number, f"Category {i}", f"Heading {i}", "CATEGORY", "N"))
        else:
            records.append((number, f"Answer copy {i}", "", "ANSWER.WP", "P"))
    records += [
        ("12.250", "Proof of service", "Mail and personal service", "PROOF.WP", "N"),
        ("12.500", "Declaration", "", "DECL.WP", "P"),
        ("15.000", "Demand letter", "Ten days to respond", "LETTER3.WP", "L"),
    ]
    return records


FORM_RECORDS = form_records()
DELETED_FORMS = {7}

# Form documents on the host: (folder, host name, minor version, body).
FORM_DOCUMENTS = [
    ("FORMS", "PLEAD1.WP", 1, b"COMPLAINT FOR DAMAGES\n"),
    ("FORMS", "ANSWER.WP", 0, b"ANSWER\n"),
    ("FORMS", "Proof.wp", 1, b"PROOF OF SERVICE\n"),
    ("FORMS", "DECL.WP", 1, b"DECLARATION ~"),
    ("FORMS/LETTERS", "letter1.wp", 1, b"Dear ?:\n"),
    ("FORMS/LETTERS", "LETTER2.WP", 1, b"Re: retainer\n"),
    ("FORMS/LETTERS", "Letter3.WP", 1, b"Demand\n"),
]

SIG_RECORDS = [
    (False, ["Smith, Jane Q.", "P"] + lines_of([
        "SMITH & JONES LLP", "", "", "By: ________________________", "    JANE Q. SMITH",
        "Attorney(s) for"], 14)),
    (False, ["Smith, Jane Q.", "L"] + lines_of([
        "Very truly yours,", "", "SMITH & JONES LLP", "", "", "Jane Q. Smith",
        "Enclosures: ?"], 14)),
    (False, ["Jones, Robert", "P"] + lines_of([
        "JONES LAW OFFICE", "", "By: ?", "Attorney(s) for Plaintiffs and Defendant"], 14)),
    (False, ["Jones, Robert", "L"] + lines_of(["Sincerely,", "", "", "  Robert Jones"], 14)),
    (False, ["Brown, Ann", "L"] + lines_of(["Cordially,", "Ann Brown, ?"], 14)),
]

# ------------------------------------------------------------------ model --

MACRO_PREFIX = bytes.fromhex(
    "FF575043" "39000000" "01" "01" "0101" "00000000"
    "FBFF" "0400" "2800" "00000000"
    "0100" "01000000" "38000000" + "00" * 20 + "00")
DOCUMENT_PREFIX = bytes.fromhex(
    "FF575043" "4C000000" "01" "0A" "0001" "00000000"
    "FBFF" "0500" "3200" "00000000"
    "0600" "08000000" "42000000"
    "0800" "02000000" "4A000000" + "00" * 20 + "08007C0078000000" "0000")
assert len(MACRO_PREFIX) == 57 and len(DOCUMENT_PREFIX) == 76

ASSIGN, CHAIN, END_IF, IF, NEST, MENU_TEXT, RETURN, VARIABLE = (
    0xFC01, 0xFC09, 0xFC10, 0xFC15, 0xFC18, 0xFC1F, 0xFC22, 0xFC34)
VARIABLE9, DISPLAY_POSITION, DISPLAY11, DISPLAY16 = 0xFF09, 0x8010, 0x8011, 0x8016
LINE_BREAK, MACRO_END = 0x000A, 0x0000


def word(value):
    return struct.pack("<H", value)


def mtext(text):
    """Characters as macro words: the code, then 0x00."""
    data = text.encode("latin-1") if isinstance(text, str) else text
    return b"".join(bytes([c, 0]) for c in data)


def macro(*parts):
    body = b"".join(word(p) if isinstance(p, int) else mtext(p) for p in parts)
    return MACRO_PREFIX + body + word(MACRO_END)


def scaled_first_number(number):
    if number == " " * 6:
        return "99.999"
    if "." not in number:
        number += "000"
    else:
        whole, fraction = number.split(".", 1)
        number = whole + fraction.ljust(3, "0")
    return number[:6]


def menu_page(entries):
    """entries: 20 (number text, 30-character description)."""
    parts = [MENU_TEXT]
    for k, (number, description) in enumerate(entries):
        assert len(description) == 30
        parts += [DISPLAY11, DISPLAY_POSITION, 0x8001 if k < 10 else 0x8029,
                  0x8000 + 2 * (k % 10) + 2, DISPLAY16, number]
        if description[0] != " ":
            parts.append(DISPLAY11)
        parts += ["  ", description]
    parts += ["~", RETURN]
    return macro(*parts)


def choice_macro(clauses):
    """clauses: (trimmed number, full file name)."""
    parts = []
    for number, full_name in clauses:
        parts += [IF, '"', VARIABLE9, '"="', number, '"~', ASSIGN, "1~", full_name, "~", END_IF]
    parts.append(RETURN)
    return macro(*parts)


def page_finder(first_numbers):
    """first_numbers: the trimmed number of entry 0 of every page."""
    parts = []
    for page, first in enumerate(first_numbers[1:], start=2):
        parts += [IF, VARIABLE, "ChoiceLong~<", scaled_first_number(first), "~", ASSIGN,
                  "MenuPage~", str(page - 1), "~", RETURN, END_IF]
    parts.append(RETURN)
    return macro(*parts)


def menu_start(prefix, pages):
    return macro(ASSIGN, "TqPath~", PRODUCT_DOS, "~", LINE_BREAK,
                 ASSIGN, "5~", prefix, "~", LINE_BREAK,
                 ASSIGN, "7~", str(pages), "~", LINE_BREAK,
                 CHAIN, VARIABLE, "TqPath~", "TqMenu~", LINE_BREAK, RETURN)


class Document:
    """Document bytes together with the text wpd2text prints for them.

    Learned from wpd2text itself: a hard return ends a paragraph; function
    codes print nothing except the tab (C1h with first data byte 00h) and the
    indent (C2h), which print a tab, and the centre code (C1h, E0h), which
    prints a tab when text stands before it in its paragraph; A9h prints '-';
    bytes below 20h print
    nothing; the text that stands after a merge code is plain text and prints.
    A final paragraph is printed with a line end, unless it is empty.
    """

    def __init__(self, data=b"", stream=""):
        self.data = bytearray(data)
        self.stream = stream

    def text(self, raw):
        """Plain text bytes (no codes except the pause byte 03h)."""
        raw = raw.encode("latin-1") if isinstance(raw, str) else raw
        self.data += raw
        self.stream += raw.replace(b"\x03", b"").decode("latin-1")

    def code(self, raw, printed=""):
        self.data += raw
        self.stream += printed

    def centre_on(self):
        mid_paragraph = self.stream != "" and not self.stream.endswith("\n")
        self.code(CENTRE_ON, "\t" if mid_paragraph else "")

    def printed(self):
        return self.stream if self.stream.endswith("\n") else self.stream + "\n"


HARD_RETURN = b"\x0a"
PAUSE = b"\x03"
CLIENT_MARKER = b"\xa7\xa8"
MERGE_60 = bytes.fromhex("DE600400040060DE")
MERGE_ASSIGN = bytes.fromhex("DE200400040020DE")
MERGE_CHAIN = bytes.fromhex("DE280400040028DE")
MERGE_5C = bytes.fromhex("DE5C040004005CDE")
NARROW_MARGINS = bytes.fromhex("D0010C00B004B0049006100E0C0001D0")
WIDE_MARGINS = bytes.fromhex("D0010C00B004B0049006D0020C0001D0")
CENTRE_ON = bytes.fromhex("C1E01C11EC132400C1")
CENTRE_END = b"\x83"
REPORT_TAB = bytes.fromhex("C10040054005 0B00C1".replace(" ", ""))
REPORT_INDENT = bytes.fromhex("C200B80BA00EA00E1F00C2")


def input_prompt(doc):
    doc.code(MERGE_60)
    doc.text("Type input & <F9> ...<Shft")
    doc.code(b"\xa9", "-")
    doc.text("F9>S aborts~")


def client_prompt(doc):
    doc.code(MERGE_60)
    doc.text("Type client(s) names, then F9,~")


def paused_line(doc, line):
    pieces = line.split("?")
    for i, piece in enumerate(pieces):
        if i:
            input_prompt(doc)
        if piece:
            doc.text(piece)


def last_filled(lines):
    filled = [i for i, line in enumerate(lines) if line]
    return filled[-1] if filled else 0


def court_file(lines):
    lines = [line.strip(" ") for line in lines]
    doc = Document(DOCUMENT_PREFIX)
    doc.text(">")
    for line in lines[:last_filled(lines) + 1]:
        if line:
            doc.centre_on()
            paused_line(doc, line)
            doc.code(CENTRE_END)
        doc.text(HARD_RETURN)
    doc.text(b"\x0a<\x0a")
    doc.code(MERGE_CHAIN)
    doc.text(PRODUCT_DOS + "-Lin8&11.WPM~")
    return doc


def caption_or_signature_body(doc, lines):
    used = lines[:last_filled(lines) + 1]
    for i, line in enumerate(used):
        paused_line(doc, line)
        if i + 1 < len(used):
            doc.text(HARD_RETURN)


def caption_file(lines):
    lines = [line.rstrip(" ") for line in lines]
    doc = Document(DOCUMENT_PREFIX)
    caption_or_signature_body(doc, lines)
    doc.code(MERGE_CHAIN)
    doc.text(PRODUCT_DOS + "-Parens.WPM~")
    return doc


def signature_file(lines, kind):
    lines = [line.rstrip(" ") for line in lines]
    last = last_filled(lines)
    if kind == "P" and len(lines[last]) < 40:
        lines[last] += " "
    doc = Document(DOCUMENT_PREFIX)
    if kind == "L":
        doc.code(CLIENT_MARKER)
    caption_or_signature_body(doc, lines)
    doc.code(MERGE_CHAIN)
    doc.text(PRODUCT_DOS + ("AftLSig~" if kind == "L" else "AftPSig~"))
    return doc


def start_file(template, template_stream, lines):
    lines = [line.rstrip(" ").encode("latin-1").replace(b"?", PAUSE) for line in lines]
    last = last_filled(lines)
    final = lines[last]
    at = final.find(b" for ")
    final = final[:at + 5] + CLIENT_MARKER + final[at + 5:] if at >= 0 else final + CLIENT_MARKER
    final = final[:65]
    doc = Document(template, template_stream)
    for line in lines[:last]:
        doc.text(line + HARD_RETURN)

    def text_with_marker(raw):
        # The marker is a pair of codes and prints nothing.
        for i, piece in enumerate(raw.split(CLIENT_MARKER)):
            if i:
                doc.code(CLIENT_MARKER)
            doc.text(piece)

    doc.code(NARROW_MARGINS)
    pause = final.find(PAUSE)
    if pause >= 0:
        text_with_marker(final[:pause])
        client_prompt(doc)
        text_with_marker(final[pause + 1:])
    else:
        text_with_marker(final)
    doc.text(HARD_RETURN)
    doc.code(WIDE_MARGINS)
    doc.text(HARD_RETURN)
    doc.code(MERGE_ASSIGN)
    doc.text("TqPath~" + PRODUCT_DOS + "~")
    doc.code(MERGE_CHAIN)
    doc.text(PRODUCT_DOS + "-GetClnt.WPM~")
    return doc


def signature_hook(flag):
    comment = b"\x0b\x00\x01" + b"code below added by Torvanquillet"
    hook = (b"\xd9\x02" + struct.pack("<H", len(comment) + 4) + comment
            + struct.pack("<H", len(comment) + 4) + b"\x02\xd9"
            + MERGE_CHAIN + MERGE_5C + b"TqPath~B4" + (b"PSig~" if flag == "P" else b"LSig~"))
    assert len(hook) == 74 and hook[:4] == bytes.fromhex("D9022800")
    return hook


def normalised_form_number(number):
    n = list(number.ljust(6)[:6])
    if n[0] == " " and n[1] == "0":
        n[1] = " "
    text = "".join(n).rstrip("\x1a").ljust(6)
    at = text.find(". ")
    if at >= 0:
        text = text[:at] + " " + text[at + 1:]
    return text


class Office:
    """The drive C: folder with the product directory and two form folders."""

    def __init__(self, root):
        self.root = root
        self.drive = os.path.join(root, "c")
        self.product = os.path.join(self.drive, "TQUILL")
        for folder in ("TQUILL", "FORMS", "FORMS/LETTERS"):
            os.makedirs(os.path.join(self.drive, folder))

    def put(self, relative, data):
        with open(os.path.join(self.drive, relative), "wb") as f:
            f.write(data)

    def snapshot(self):
        files = {}
        for folder, _, names in os.walk(self.drive):
            for name in names:
                # The empty files that hold the tables' locks are no output.
                if name.startswith(".") and name.endswith(".lck"):
                    continue
                path = os.path.join(folder, name)
                with open(path, "rb") as f:
                    files[os.path.relpath(path, self.drive)] = f.read()
        return files


def host_key(dos_name):
    """C:\\TQUILL\\-CRT1.wpm or a bare name of the product directory, as a
    case-free key of the drive folder."""
    if dos_name[:3].upper() == "C:\\":
        relative = dos_name[3:]
    else:
        relative = "TQUILL\\" + dos_name
    return relative.replace("\\", "/").upper()


def form_document(minor, body):
    prefix = bytearray(DOCUMENT_PREFIX)
    prefix[11] = minor
    return bytes(prefix) + body


def build_office(office, attorney, prefix):
    office.put("TQUILL/Tquill.CFG", configuration_bytes(
        [PRODUCT_DOS, PRODUCT_DOS, FORMS_DOS, LETTERS_DOS]))
    for name in ("Plead51.FMT", "Report.FMT"):
        shutil.copyfile(os.path.join(prefix, "share", "tquill51", name),
                        os.path.join(office.product, name))
    # Host names in mixed case: the program must find them without regard to it.
    office.put("TQUILL/Attorney.dbf", dbf_bytes(ATTORNEY_FIELDS, [(False, attorney)]))
    office.put("TQUILL/courts.DBF", dbf_bytes(COURT_FIELDS, court_records()))
    office.put("TQUILL/Captions.Dbf", dbf_bytes(CAPTION_FIELDS, CAPTION_RECORDS))
    office.put("TQUILL/FORMS.DBF", dbf_bytes(
        FORM_FIELDS, [(i in DELETED_FORMS, list(r)) for i, r in enumerate(FORM_RECORDS)]))
    office.put("TQUILL/sigs.dbf", dbf_bytes(SIG_FIELDS, SIG_RECORDS))
    for folder, name, minor, body in FORM_DOCUMENTS:
        office.put(f"{folder}/{name}", form_document(minor, body))


def template_stream(path, wpd2text):
    """The text stream of a template, taken from what wpd2text prints for it:
    the closing line end belongs to the stream only when the body ends with a
    hard return."""
    with open(path, "rb") as f:
        data = f.read()
    printed = run_wpd2text(wpd2text, path)
    return data, printed if data.endswith(HARD_RETURN) else printed[:-1]


def run_wpd2text(wpd2text, path):
    result = subprocess.run([wpd2text, path], stdin=subprocess.DEVNULL, capture_output=True,
                            timeout=60, check=False)
    return result.stdout.decode("utf-8", "replace")


def expected_all(office, wpd2text):
    """Every file the full run writes: key -> (bytes, printed text or None)."""
    out = {}

    def put(dos_name, content):
        if isinstance(content, Document):
            out[host_key(dos_name)] = (bytes(content.data), content.printed())
        else:
            out[host_key(dos_name)] = (content, None)

    # -START.PF
    template, stream = template_stream(os.path.join(office.product, "Plead51.FMT"), wpd2text)
    put("-START.PF", start_file(template, stream, ATTORNEY_ALL))

    # Courts and captions: one primary file per record, numbered menus.
    for prefix, start, records, writer in (
            ("-CRT", "GetCRT.WPM", court_records(), court_file),
            ("-BOX", "GetBOX.WPM", CAPTION_RECORDS, caption_file)):
        items = []
        for n, (_, values) in enumerate(records, start=1):
            put(f"{prefix}{n}.PF", writer(values[1:]))
            items.append((values[0].ljust(30), f"{PRODUCT_DOS}{prefix}{n}.PF"))
        # A record read ends a page only when the end mark follows it; so a
        # page is added after a full last page.
        pages = len(items) // 20 + 1
        firsts = []
        for p in range(1, pages + 1):
            entries = items[(p - 1) * 20:p * 20]
            entries += [(" " * 30, "")] * (20 - len(entries))
            numbers = [str((p - 1) * 20 + j + 1) for j in range(20)]
            put(f"{PRODUCT_DOS}{prefix}{p}.wpm",
                menu_page([(numbers[j], entries[j][0]) for j in range(20)]))
            put(f"{PRODUCT_DOS}c{prefix}{p}.wpm",
                choice_macro([(numbers[j], entries[j][1]) for j in range(20)]))
            firsts.append(numbers[0])
        put(f"Gt{prefix}Pg.WPM", page_finder(firsts))
        put(PRODUCT_DOS + start, menu_start(prefix, pages))

    # Forms: per page, the choice macro looks for each form (FindForm) and
    # names it where it was found; then the forms check looks again and hooks
    # 5.1 documents that take a signature and do not end with '~' already.
    present = {}
    documents = {}
    for folder, name, minor, body in FORM_DOCUMENTS:
        directory = "C:\\" + folder.replace("/", "\\") + "\\"
        present.setdefault(directory, set()).add(name.upper())
        documents[(directory, name.upper())] = [f"{folder}/{name}", form_document(minor, body)]
    form_paths = [FORMS_DOS, LETTERS_DOS] + [""] * 7

    def exists(directory, name):
        return name.upper() in present.get(directory, set())

    current = FORMS_DOS
    pages = len(FORM_RECORDS) // 20 + 1
    firsts = []
    for p in range(1, pages + 1):
        records = FORM_RECORDS[(p - 1) * 20:p * 20]
        entries, clauses = [], []
        for number, description, _, file_name, _ in records:
            entries.append((normalised_form_number(number), description.ljust(30)))
            if not exists(current, file_name):
                for path in form_paths:
                    if path and exists(path, file_name):
                        current = path
                        break
            clauses.append((normalised_form_number(number).strip(" "), current + file_name))
        entries += [(" " * 6, " " * 30)] * (20 - len(entries))
        clauses += [("", "")] * (20 - len(clauses))
        put(f"{PRODUCT_DOS}-FRM{p}.wpm", menu_page(entries))
        put(f"{PRODUCT_DOS}c-FRM{p}.wpm", choice_macro(clauses))
        firsts.append(clauses[0][0])
        for _, _, _, file_name, flag in records:
            found = exists(current, file_name)
            if not found:
                for path in form_paths:
                    if file_name == "CATEGORY" or not path:
                        break
                    if exists(path, file_name):
                        current, found = path, True
                        break
            if not found or flag == "N":
                continue
            document = documents[(current, file_name.upper())]
            if document[1][11] != 1 or document[1].endswith(b"~"):
                continue
            document[1] += signature_hook(flag)
            out[document[0].upper()] = (document[1], None)
    assert pages == 2 and firsts[1] == "12.250"
    put("Gt-FRMPg.WPM", page_finder(firsts))
    put(PRODUCT_DOS + "GetForm.WPM", menu_start("-FRM", pages))

    # The forms report: the template, then one paragraph per record.
    template, stream = template_stream(os.path.join(office.product, "Report.FMT"), wpd2text)
    report = Document(template, stream)
    for number, description, comments, file_name, _ in FORM_RECORDS:
        report.text(number.rstrip(" "))
        report.code(REPORT_TAB, "\t")
        report.text(file_name.rstrip(" "))
        report.code(REPORT_INDENT, "\t")
        if description.rstrip(" "):
            report.text(description.rstrip(" ") + "; ")
        if comments.rstrip(" "):
            report.text(comments.rstrip(" "))
        report.text(b"\x0a\x0a")
    put("TqForms.RPT", report)

    # Signatures, once per kind; numbering counts only the kind collected.
    for kind, prefix, tag, start in (("P", "PSig", "Pld  ", "GetPSig.WPM"),
                                     ("L", "LSig", "Ltr  ", "GetLSig.WPM")):
        items = []
        for _, values in SIG_RECORDS:
            if values[1] != kind:
                continue
            n = len(items) + 1
            put(f"{prefix}{n}.PF", signature_file(values[2:], kind))
            items.append((tag + values[0].ljust(25), f"{PRODUCT_DOS}{prefix}{n}.PF"))
        assert 0 < len(items) < 20
        items += [(" " * 30, "")] * (20 - len(items))
        numbers = [str(j + 1) for j in range(20)]
        put(f"{PRODUCT_DOS}{prefix}1.wpm", menu_page([(numbers[j], items[j][0]) for j in range(20)]))
        put(f"{PRODUCT_DOS}c{prefix}1.wpm", choice_macro([(numbers[j], items[j][1])
                                                         for j in range(20)]))
        put(f"Gt{prefix}Pg.WPM", page_finder(["1"]))
        put(PRODUCT_DOS + start, menu_start(prefix, 1))
    return out


# ------------------------------------------------------------ comparisons --

def first_difference(expected, got):
    for i, (a, b) in enumerate(zip(expected, got)):
        if a != b:
            return i
    return min(len(expected), len(got))


def describe_difference(key, expected, got):
    at = first_difference(expected, got)
    window = slice(max(0, at - 8), at + 16)
    return (f"{key}: differs at offset {at} (expected {len(expected)} bytes, got {len(got)})\n"
            f"    expected [{window.start}:] {expected[window].hex(' ')}\n"
            f"    got      [{window.start}:] {got[window].hex(' ')}")


def compare(before, after, expected, wpd2text, office):
    failures = []
    by_key = {}
    for name in after:
        by_key.setdefault(name.upper(), []).append(name)
    for key, (data, printed) in sorted(expected.items()):
        names = by_key.get(key, [])
        if len(names) != 1:
            failures.append(f"{key}: expected one file, found {names or 'none'}")
            continue
        got = after[names[0]]
        if got != data:
            failures.append(describe_difference(key, data, got))
        if printed is not None:
            text = run_wpd2text(wpd2text, os.path.join(office.drive, names[0]))
            if text != printed:
                failures.append(f"{key}: wpd2text prints\n    {text!r}\n  expected\n"
                                f"    {printed!r}")
    for name, data in sorted(after.items()):
        if name.upper() in expected:
            continue
        if name not in before:
            failures.append(f"{name}: written although no rewrite makes it")
            continue
        elif before[name] != data:
            failures.append(f"{name}: changed although no rewrite touches it")
    for name in sorted(before):
        if name not in after:
            failures.append(f"{name}: removed")
    for name in sorted(set(after) - set(before)):
        if name != name.upper():
            failures.append(f"{name}: a new file not named in capitals")
    return failures


def run_program(program, office, words):
    env = {k: v for k, v in os.environ.items() if not k.startswith("TQ_DRIVE_")}
    env["TQ_DRIVE_C"] = office.drive
    # setsid --wait: a session without a controlling terminal, and the exit
    # status of the program itself.
    return subprocess.run(["setsid", "--wait", program] + words, cwd=office.product,
                          stdin=subprocess.DEVNULL, capture_output=True, env=env, timeout=120,
                          check=False)


def main():
    case = sys.argv[1] if len(sys.argv) > 1 else ""
    if case not in ("all_databases", "attorney_only"):
        print("usage: tquill51_integration.py all_databases|attorney_only", file=sys.stderr)
        return 2
    prefix = os.environ.get("TQ_PREFIX", "")
    program = os.path.join(prefix, "bin", "tquill51")
    if not prefix or not os.access(program, os.X_OK):
        print(f"tquill51 is not installed in {prefix!r} (run cmake --install first)",
              file=sys.stderr)
        return 1
    wpd2text = os.environ.get("TQ_WPD2TEXT") or shutil.which("wpd2text")
    if not wpd2text:
        print("wpd2text (libwpd-tools) is missing", file=sys.stderr)
        return 1

    with tempfile.TemporaryDirectory(prefix="tqint.") as root:
        office = Office(root)
        if case == "all_databases":
            build_office(office, ATTORNEY_ALL, prefix)
            words = ["COURTS", "CAPTIONS", "FORMS", "SIGNATURES", "ATTORNEY"]
            databases = 5
        else:
            build_office(office, ATTORNEY_ONLY, prefix)
            # Files of an earlier run that this one must leave alone, and an
            # old start file that it must replace.
            office.put("TQUILL/-START.PF", DOCUMENT_PREFIX + b"an old start file\n" * 40)
            office.put("TQUILL/-CRT1.PF", DOCUMENT_PREFIX + b"OLD COURT")
            office.put("TQUILL/GETCRT.WPM", macro(RETURN))
            office.put("TQUILL/TqForms.RPT", DOCUMENT_PREFIX + b"old report")
            words = ["ATTORNEY"]
            databases = 1
        before = office.snapshot()
        if case == "all_databases":
            expected = expected_all(office, wpd2text)
        else:
            template, stream = template_stream(os.path.join(office.product, "Plead51.FMT"),
                                               wpd2text)
            doc = start_file(template, stream, ATTORNEY_ONLY)
            expected = {host_key("-START.PF"): (bytes(doc.data), doc.printed())}

        result = run_program(program, office, words)
        failures = []
        if result.returncode != 0:
            failures.append(f"exit status {result.returncode}, expected 0")
        if result.stderr:
            failures.append("unexpected output on standard error:\n"
                            + result.stderr.decode("utf-8", "replace"))
        # Once per database rewritten, whatever the number of its passes.
        notices = result.stdout.count(b"Do not disturb.  Files in use ...")
        if notices != databases:
            failures.append(f"{notices} notices \"Do not disturb.\" on standard output, "
                            f"expected {databases}")
        failures += compare(before, office.snapshot(), expected, wpd2text, office)
        if failures:
            print(f"FAIL ({case}): {len(failures)} problem(s)", file=sys.stderr)
            for failure in failures:
                print(failure, file=sys.stderr)
            print("---- standard output ----", file=sys.stderr)
            print(result.stdout.decode("utf-8", "replace"), file=sys.stderr)
            return 1
        print(f"ok ({case}): {len(expected)} files as modelled, nothing else changed")
        return 0


if __name__ == "__main__":
    sys.exit(main())
