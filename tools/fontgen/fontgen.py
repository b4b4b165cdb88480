#!/usr/bin/python3
"""Writes gw/font_table.cpp: the toolkit's built-in bitmap font ("TNFG", Windows-1251).

Every glyph is 8 x 13 pixels with the baseline two rows above the bottom. Codes 32-255 come
from DejaVu Sans (fonts-dejavu-core) rendered by FreeType (through Pillow) at 9 pixels in
monochrome, which thresholds the outline on the hinted pixel grid; the symbols below 32 are
drawn here by hand. At this size DejaVu's hinting keeps every stroke and dot; Liberation Sans
merges the stems of Cyrillic letters and DejaVu Sans Condensed loses the dot of "i". Wide
letters are narrowed to the cell by dropping repeated columns. The output is committed, so
building the program needs no font file.

    fontgen.py [OUT.cpp]            write the table (default gw/font_table.cpp)
    fontgen.py --preview OUT.png    draw sample lines with the table's glyphs and advances
"""
import os
import sys

from PIL import Image, ImageDraw, ImageFont

FONT_FILE = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
FONT_PIXELS = 9
CELL_W, CELL_H, Y_ORIGIN = 8, 13, 2
BASE_ROW = CELL_H - 1 - Y_ORIGIN  # row (from the top) that stands on the baseline

# Font-wide numbers of the table: maximum advance, line height, average width, descent,
# ascent, top gap, internal leading.
FONT_METRICS = (11.0, 11.0, 5.0, 2.0, 9.0, 2.0, 2.0)
CHARSET = 204
FIRST_CHAR, LAST_CHAR = 30, 255

# Hand-drawn symbols, top row first, 13 rows of 8 columns; row 10 stands on the baseline. '#' is
# ink. The player's buttons use 0x09-0x17, step buttons 0x03 and 0x04; 0x1E and 0x1F start the
# font's range, where the face has no characters. The sigma at 0x88 is drawn too: at 9 pixels
# the face's U+03C3 is an "o" with a flat top, its bar lost.
SYMBOLS = {
    0x88: ("U+03C3", [
        "........", "........", "........", "........", "........", "........", "..#####.",
        ".#..#...", ".#..#...", ".#..#...", "..##....", "........", "........"]),
    0x03: ("previous (decrease)", [
        "........", "........", "........", "....#...", "...##...", "..###...", ".####...",
        "..###...", "...##...", "....#...", "........", "........", "........"]),
    0x04: ("next (increase)", [
        "........", "........", "........", ".#......", ".##.....", ".###....", ".####...",
        ".###....", ".##.....", ".#......", "........", "........", "........"]),
    0x09: ("step forward", [
        "........", "........", "........", "#....#..", "##...#..", "###..#..", "####.#..",
        "###..#..", "##...#..", "#....#..", "........", "........", "........"]),
    0x0A: ("last frame", [
        "........", "........", "........", "#..#..#.", "##.##.#.", "#####.#.", "######..",
        "#####.#.", "##.##.#.", "#..#..#.", "........", "........", "........"]),
    0x0D: ("step back", [
        "........", "........", "........", "#....#..", "#...##..", "#..###..", "#.####..",
        "#..###..", "#...##..", "#....#..", "........", "........", "........"]),
    0x0E: ("first frame", [
        "........", "........", "........", "#..#..#.", "#.##.##.", "#.#####.", "..######",
        "#.#####.", "#.##.##.", "#..#..#.", "........", "........", "........"]),
    0x0F: ("playing", [
        "........", "........", "#.......", "##......", "###.....", "####....", "#####...",
        "####....", "###.....", "##......", "#.......", "........", "........"]),
    0x10: ("play", [
        "........", "........", "#.......", "##......", "#.#.....", "#..#....", "#...#...",
        "#..#....", "#.#.....", "##......", "#.......", "........", "........"]),
    0x11: ("pause", [
        "........", "........", "........", "##..##..", "##..##..", "##..##..", "##..##..",
        "##..##..", "##..##..", "##..##..", "........", "........", "........"]),
    0x12: ("loop", [
        "........", "........", "........", "..####..", ".#....#.", "#......#", "#......#",
        "#....###", ".#....#.", "..##....", "........", "........", "........"]),
    0x13: ("playing backwards", [
        "........", "........", "....#...", "...##...", "..###...", ".####...", "#####...",
        ".####...", "..###...", "...##...", "....#...", "........", "........"]),
    0x14: ("play backwards", [
        "........", "........", "....#...", "...##...", "..#.#...", ".#..#...", "#...#...",
        ".#..#...", "..#.#...", "...##...", "....#...", "........", "........"]),
    0x15: ("return on stop", [
        "........", "........", "........", "..#.....", ".##.....", "######..", ".##...#.",
        "..#...#.", "......#.", "......#.", ".#####..", "........", "........"]),
    0x17: ("cursor", [
        "........", "#.......", "##......", "#.#.....", "#..#....", "#...#...", "#....#..",
        "#..###..", "#.#.....", "##.#....", "#..#....", "....#...", "........"]),
    0x1E: ("up", [
        "........", "........", "........", "........", "...#....", "..###...", ".#####..",
        "#######.", "........", "........", "........", "........", "........"]),
    0x1F: ("down", [
        "........", "........", "........", "........", "#######.", ".#####..", "..###...",
        "...#....", "........", "........", "........", "........", "........"]),
}

# Glyphs the hinter lifts off the baseline at this size, and by how many rows to lower them.
LOWER = {0xE1: 1}  # Cyrillic small be

# Codes of Windows-1251 without a character, and the no-break space, which draws as a space.
UNASSIGNED = {0x7F, 0x98}
NBSP = 0xA0


def squeeze(cols):
    """Narrows a glyph (a list of ink columns) to the cell width: first columns that repeat
    their neighbour go (the doubled strokes of wide letters), then the lightest ones."""
    cols = list(cols)
    while len(cols) > CELL_W:
        for i in range(1, len(cols)):
            if cols[i] == cols[i - 1]:
                del cols[i]
                break
        else:
            inner = range(1, len(cols) - 1)
            del cols[min(inner, key=lambda i: (bin(cols[i]).count("1"), i))]
    return cols


def render(font, code):
    """The ink of one character: a dict {(x, y): 1} with y = 0 on the row that stands on the
    baseline and growing downwards, and the advance in pixels."""
    ch = bytes([code]).decode("cp1251")
    pad = 3 * FONT_PIXELS
    img = Image.new("1", (2 * pad, 2 * pad), 0)
    draw = ImageDraw.Draw(img)
    draw.fontmode = "1"
    draw.text((pad, pad), ch, font=font, fill=1, anchor="ls")
    down = LOWER.get(code, 0) + 1
    ink = {(x - pad, y - pad + down) for y in range(2 * pad) for x in range(2 * pad) if img.getpixel((x, y))}
    return ink, int(font.getlength(ch) + 0.5)


def place(ink, advance):
    """Fits the ink into the cell; returns the 13 rows (top first, one int per row, bit 7 =
    leftmost) and the six metrics: advance, right bearing, left bearing, height, top, bottom."""
    if not ink:
        return [0] * CELL_H, (float(advance), float(advance), 0.0, 0.0, 0.0, 0.0)
    x0 = min(x for x, _ in ink)
    x1 = max(x for x, _ in ink)
    y0 = min(y for _, y in ink)
    y1 = max(y for _, y in ink)
    # Columns as bit masks over the rows, then narrowed to the cell.
    cols = []
    for x in range(x0, x1 + 1):
        cols.append(sum(1 << (y - y0) for (px, y) in ink if px == x))
    narrowed = len(cols) - min(len(cols), CELL_W)
    cols = squeeze(cols)
    left = min(max(x0, 0), CELL_W - len(cols))
    # Rows: keep the baseline; ink that leaves the cell at the top or bottom is cut.
    rows = [0] * CELL_H
    for i, c in enumerate(cols):
        for y in range(y0, y1 + 1):
            r = BASE_ROW + y
            if 0 <= r < CELL_H and c >> (y - y0) & 1:
                rows[r] |= 0x80 >> (left + i)
    return rows, metrics_of(rows, advance - narrowed, left)


def metrics_of(rows, advance, left=None):
    inked = [r for r in range(CELL_H) if rows[r]]
    if not inked:
        return (float(advance), float(advance), 0.0, 0.0, 0.0, 0.0)
    bits = 0
    for r in rows:
        bits |= r
    first = next(c for c in range(CELL_W) if bits & (0x80 >> c))
    last = max(c for c in range(CELL_W) if bits & (0x80 >> c))
    # A glyph never touches the next one: the advance covers its ink and one blank column.
    advance = max(advance, last + 2)
    top = BASE_ROW + 1 - inked[0]
    bottom = BASE_ROW - inked[-1]
    return (float(advance), float(advance - last - 1), float(first), float(top - bottom), float(top), float(bottom))


def symbol(rows_text):
    rows = []
    for line in rows_text:
        assert len(line) == CELL_W, line
        rows.append(sum(0x80 >> i for i, c in enumerate(line) if c == "#"))
    assert len(rows) == CELL_H
    return rows, metrics_of(rows, 0)


def build():
    font = ImageFont.truetype(FONT_FILE, FONT_PIXELS)
    glyphs = []
    for code in range(256):
        if code in SYMBOLS:
            rows, m = symbol(SYMBOLS[code][1])
        elif code < 32 or code in UNASSIGNED:
            rows, m = [0] * CELL_H, (0.0,) * 6
        elif code == NBSP:
            rows, m = place(set(), render(font, 0x20)[1])
        else:
            rows, m = place(*render(font, code))
        glyphs.append((rows, m))
    return glyphs


def name_of(code):
    if code in SYMBOLS:
        return SYMBOLS[code][0]
    if code < 32 or code in UNASSIGNED:
        return ""
    ch = bytes([code]).decode("cp1251")
    return "U+%04X" % ord(ch) if code >= 0x80 or ch in "\\" else repr(ch)


def fmt(v):
    return "%.1ff" % v


def write(glyphs, out):
    lines = [
        "// The toolkit's built-in bitmap font: 8 x 13 glyphs of Windows-1251 with the baseline two rows",
        "// above the bottom. Generated by tools/fontgen/fontgen.py from DejaVu Sans (9 pixels,",
        "// FreeType monochrome) and its hand-drawn symbols; regenerate instead of editing.",
        '#include "gw/font.h"',
        "",
        "namespace {",
        "",
        "// Rows of each glyph, bottom row first as glBitmap takes them; bit 7 is the leftmost pixel.",
        "// file-local: this file's own table",
        "constexpr uint8_t kRows[256][%d] = {" % CELL_H,
    ]
    for code, (rows, _) in enumerate(glyphs):
        body = ", ".join("0x%02x" % r for r in reversed(rows))
        note = name_of(code)
        lines.append("    {%s},  // 0x%02x %s" % (body, code, note) if note else "    {%s},  // 0x%02x" % (body, code))
    lines += ["};", "", "constexpr gwFontGlyph kGlyphs[256] = {"]
    for code, (_, m) in enumerate(glyphs):
        lines.append("    {kRows[0x%02x], %d, %d, %d, %d, {%s}}," % (
            code, CELL_W, CELL_H, Y_ORIGIN, int(m[0]), ", ".join(fmt(v) for v in m)))
    lines += ["};", "", "}  // namespace", ""]
    fm = ", ".join(fmt(v) for v in FONT_METRICS)
    lines.append("const gwFontTable kGwBuiltinFontTable = {{'T', 'N', 'F', 'G'}, %d, 0, 255, %d, %d, 1, %s, kGlyphs};"
                 % (CHARSET, FIRST_CHAR, LAST_CHAR, fm))
    with open(out, "w", encoding="ascii") as f:
        f.write("\n".join(lines) + "\n")


def preview(glyphs, out):
    sample = [
        "Ready  Open File...  Save As...  Exit",
        "The quick brown fox jumps over the lazy dog 0123456789",
        "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~",
        "\u0413\u043e\u0442\u043e\u0432\u043e. \u0421\u044a\u0435\u0448\u044c \u0436\u0435 \u0435\u0449\u0451 "
        "\u044d\u0442\u0438\u0445 \u043c\u044f\u0433\u043a\u0438\u0445 \u0444\u0440\u0430\u043d\u0446\u0443\u0437\u0441\u043a\u0438\u0445 \u0431\u0443\u043b\u043e\u043a",
        "\u0416\u0428\u0429\u042e\u0401\u0419 \u0436\u0448\u0449\u044e\u0451\u0439 \u2030 \u2116 \u00a9 \u00ab\u00bb \u2014",
        "".join(chr(c) for c in (0x03, 0x04, 0x0E, 0x0D, 0x10, 0x0F, 0x11, 0x09, 0x0A, 0x12, 0x14, 0x13, 0x15, 0x17,
                                 0x1E, 0x1F)),
    ]
    scale = 4
    img = Image.new("L", (420, (len(sample) * 15 + 4)), 255)
    for n, text in enumerate(sample):
        x, base = 2, 2 + n * 15 + BASE_ROW
        for ch in text:
            code = ord(ch) if ord(ch) < 32 else ch.encode("cp1251")[0]
            rows, m = glyphs[code]
            for r in range(CELL_H):
                for c in range(CELL_W):
                    if rows[r] & (0x80 >> c):
                        img.putpixel((x + c, base - BASE_ROW + r), 0)
            x += int(m[0])
    img.resize((img.width * scale, img.height * scale), Image.NEAREST).save(out)


def main(argv):
    glyphs = build()
    if len(argv) > 2 and argv[1] == "--preview":
        preview(glyphs, argv[2])
        return 0
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    write(glyphs, argv[1] if len(argv) > 1 else os.path.join(root, "gw", "font_table.cpp"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
