#!/usr/bin/env python3
"""Plants one-line faults, one at a time, and tells which the tests catch.

    scripts/plant_faults.py [--only ID[,ID...]] [--check] [--list]
                            [--gui-build DIR] [--headless-build DIR] [--jobs N]

Each fault names a file, a short text that must be found in it exactly once, its replacement,
what a user would see, and the tier that must catch it: "headless" (the ZOLK_GUI=OFF build,
where a fault in a headless library has to be caught) or "normal" (the full build: unit, gl
and e2e tests). For each fault the script replaces the text, rebuilds the named programs
incrementally, runs the named tests through ctest, records whether one failed, and puts the
file back, whatever happens (an interrupt included). It prints the table and
"caught / applicable" last; the exit status is 0 only when every applicable fault was caught.

Run on demand, not in CI: it takes an hour or more. First the named tests must pass on the
tree as it is. Faults are found by their text, not by line number, so that they survive edits
around them; a fault whose text is no longer in its file exactly once (after a merge, say) is
"NOT APPLICABLE": it is named on stderr before the run and again under the table, left out of
"caught / applicable", and makes the exit status 2 so that someone updates it. --check only
looks for every fault's text; --list prints the faults. The build folders are configured on
first use as CI configures its normal and headless builds (with ccache when it is there) and
rebuilt clean at the end. A run that was killed (SIGKILL, a power cut) leaves the original file
in build/plant_faults.pending; the next run puts it back first.

A fault marked `equivalent` changes nothing a user or a caller can observe; its comment says
why. It is listed, never applied, and not counted as applicable.
"""

import argparse
import glob
import os
import re
import shutil
import signal
import subprocess
import sys
from dataclasses import dataclass, field

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


@dataclass
class Fault:
    id: str
    file: str        # relative to the repository
    find: str        # the original text; must occur exactly once
    replace: str     # the planted text
    see: str         # what a user (or a caller) would see
    equivalent: str = ""  # why the change is invisible; such a fault is not applied
    # Set by caught_by for a group of faults:
    tier: str = ""   # "headless" or "normal"
    programs: list = field(default_factory=list)  # ninja targets to rebuild
    tests: str = ""  # ctest -R regex of the tests that should catch it, or "@DIR[/GLOB]":
                     # every suite of tests/DIR/GLOB[,GLOB] (default *_test.cpp)
    line: int = field(default=0, compare=False)


H, N = "headless", "normal"


def caught_by(tier, programs, tests, *faults):
    """The faults that the same tests must catch, in the tier, after rebuilding the programs."""
    for f in faults:
        f.tier, f.programs, f.tests = tier, list(programs), tests
    return list(faults)

FAULTS = [
    # ---- FITS reader and writer -------------------------------------------------------------
    *caught_by(H, ["test_io"], "@io",
        Fault("fits-blank-range", "io/formats/fits_blank.cpp",
              "&& v < (int64_t{1} << (h->bits - 1));", "&& v <= (int64_t{1} << (h->bits - 1));",
              "a 16-bit FITS file with BLANK = 32768 shows every pixel stored as -32768 (with BZERO 32768 every "
              "0) undefined, and the status line no longer says that the BLANK marks nothing"),
        Fault("fits-u16", "io/formats/fits_desc.cpp",
              "h->bzero == -half : h->bzero == half;", "h->bzero == -half : h->bzero == -half;",
              "a 16-bit unsigned FITS image (BZERO 32768) gets the display maximum 32767, not 65535, "
              "and loses its unsigned mark"),
        Fault("fits-ext-padding", "io/formats/fits_read.cpp",
              "(dataBytes + kFitsBlock - 1) / kFitsBlock * kFitsBlock",
              "(dataBytes + kFitsBlock) / kFitsBlock * kFitsBlock",
              "the image extension after a primary HDU whose data fill whole 2880-byte blocks is not found"),
        Fault("fits-d-exponent", "io/formats/fits_cards.cpp",
              "field[n] = (p[n] == 'D' || p[n] == 'd') ? 'E' : p[n];", "field[n] = p[n];",
              "BSCALE = 2.0D0 is not read: the image shows unscaled values"),
        Fault("fits-write-flip", "io/formats/fits_write.cpp",
              "flipped[i * st.bytes] ^= 0x80;", "flipped[i * st.bytes + st.bytes - 1] ^= 0x80;",
              "unsigned 16-bit data saved as FITS come back with wrong values"),
        Fault("fits-write-datamin", "io/formats/fits_write.cpp",
              "low = __fits_RealText(a > b ? b : a);", "low = __fits_RealText(a > b ? a : b);",
              "a scaled FITS save says DATAMIN equal to DATAMAX"),
        Fault("fits-write-datamin-whole", "io/formats/fits_write.cpp",
              "low = __io_IntText(whole.low);", "low = __io_IntText(whole.high);",
              "an integer FITS save says DATAMIN equal to DATAMAX"),
        # ---- BMP and JPEG ------------------------------------------------------------------------
        Fault("bmp-row-padding", "io/formats/bmp_rows.cpp",
              "((width * bits + 31) / 32) * 4", "((width * bits + 15) / 16) * 2",
              "a BMP whose rows are not a multiple of 4 bytes is shown sheared"),
        Fault("bmp-two-rows", "io/formats/bmp_read.cpp",
              "if (s->rowsDone > 1 && s->bottomUp)", "if (s->rowsDone > 2 && s->bottomUp)",
              "a bottom-up BMP of two rows is shown upside down"),
        Fault("bmp-rle4-nibbles", "io/formats/bmp_rows.cpp",
              "((i & 1) ? (b & 15) : (b >> 4))", "((i & 1) ? (b >> 4) : (b & 15))",
              "an RLE4 BMP shows each pair of pixels of a run swapped"),
        Fault("bmp-rle-pad", "io/formats/bmp_rows.cpp",
              "    if (bytes & 1) std::fgetc(s->file);\n", "",
              "an RLE BMP with an absolute run of an odd number of bytes shows garbage from that run on"),
        Fault("bmp-555-red", "io/formats/bmp_rows.cpp",
              "*o++ = static_cast<uint8_t>((p >> 7) & 0xF8);", "*o++ = static_cast<uint8_t>((p >> 8) & 0xF8);",
              "a 16-bit BMP loses half of its red"),
        Fault("jpeg-colour-sum", "io/formats/jpeg_read.cpp",
              "for (int c = 0; c < comps; ++c) sum += row[x * comps + c];",
              "for (int c = 1; c < comps; ++c) sum += row[x * comps + c];",
              "a colour JPEG is shown without its red"),
        # ---- raw data, text tables, DSV, vectors ------------------------------------------------
        Fault("raw-byteswap-key", "io/rawkeys.cpp",
              "k->type = n ? (k->type | kDtSwapped) : (k->type & ~kDtSwapped);",
              "k->type = n ? (k->type & ~kDtSwapped) : (k->type | kDtSwapped);",
              "raw data with BYTESWAP=1 are read in the wrong byte order"),
        Fault("raw-byteorder-given", "io/rawkeys.cpp",
              "(k->type & ~kDtSwapped);\n  k->flags |= kSetByteOrder;", "(k->type & ~kDtSwapped);",
              "a side file's BYTESWAP without BITPIX is ignored: the data are read in the default byte order"),
        Fault("text-negative-rows", "io/formats/text_read.cpp",
              "  if (p[0] == '+' || p[0] == '-')\n    return isDigit(p[1])",
              "  if (p[0] == '+')\n    return isDigit(p[1])",
              "a text table whose rows begin with a negative number is not read"),
        Fault("dsv-line-bound", "io/formats/dsv.cpp",
              "while (lines < kDsvMaxLines) {", "while (lines <= kDsvMaxLines) {",
              "a DSV descriptor's key on line 258, past the 257 lines looked at, is taken"),
        Fault("vectors-row-number", "io/formats/vectors.cpp",
              "static_cast<uint8_t>((row >> 8) & 0xff)", "static_cast<uint8_t>((row >> 8) & 0x7f)",
              "binary vectors saved with 32768 rows or more carry wrong row numbers"),
        Fault("vectors-read-offset", "io/formats/vectors.cpp",
              "constexpr int64_t kRowNumberBytes = 2;", "constexpr int64_t kRowNumberBytes = 4;",
              "a binary vectors file is read two bytes late: each row starts inside itself and ends in the next"),
        Fault("text-write-s16", "io/formats/text_write.cpp",
              "static_cast<int>(static_cast<int16_t>(v))", "static_cast<int>(v)",
              "negative 16-bit values are saved in a text file as numbers above 32767"),
        Fault("output-exact-clamp", "io/output.cpp",
              "v = v < lo ? lo : (v > hi ? hi : v);", "v = v < lo ? v : (v > hi ? v : v);",
              "32-bit integers saved as 16-bit ones wrap around instead of stopping at -32768 and 32767"),
        Fault("output-exact-offset", "io/output.cpp",
              "static_cast<Int128>(st.zero) + static_cast<Int128>(job->conv.offset)",
              "static_cast<Int128>(job->conv.offset)",
              "unsigned 64-bit FITS data (BZERO 2^63) saved as FITS come back 2^63 off"),
        Fault("output-range-rounded", "io/output.cpp",
              "job->writtenInts.take(static_cast<Int128>(t));", "job->writtenInts.take(static_cast<Int128>(v));",
              "64-bit integers saved as they are get DATAMAX 2^64, beyond every pixel and the type"),
        Fault("output-range-undefined", "io/output.cpp",
              "(job->markUndefined || job->blankSet) ? b->undefined : nullptr;", "job->blankSet ? b->undefined : nullptr;",
              "a text save's side files give the BLANK (-32768) as the lowest value of its pixels"),
        Fault("text-write-undefined", "io/formats/text_write.cpp",
              "  job->markUndefined = true;", "",
              "a 16-bit pixel without a value (BLANK) is saved in a text file as -32768, not as NaN"),
        Fault("raw-write-blank", "io/formats/raw_write.cpp",
              "  __output_BlankInType(job);", "",
              "a pixel without a value (BLANK = -999) of a processed picture is saved as raw data as -32768"),
        Fault("number-underflow", "io/numtext.cpp",
              "const bool under = e < r.ptr && e[1] == '-';", "const bool under = e < r.ptr && e[1] == '+';",
              "1e-400 in a text table or a header is refused as infinite, and 1e400 taken as 0"),
    ),
    # ---- converters --------------------------------------------------------------------------
    *caught_by(H, ["test_dconv"], "@dconv",
        Fault("dconv-s16-tail", "dconv/dconv_elem.h",
              "if constexpr (S == Src::S16) return static_cast<int16_t>(rawBits<uint16_t, Swap>(p));",
              "if constexpr (S == Src::S16) return rawBits<uint16_t, Swap>(p);",
              "the last pixels of a row of negative 16-bit values show as values above 32767"),
        Fault("dconv-nan-signed", "dconv/dconv_elem.h",
              "if (y != y) return std::numeric_limits<T>::min();", "if (y != y) return std::numeric_limits<T>::max();",
              "a NaN converted to a signed integer type becomes its largest value, not its smallest"),
        Fault("dconv-u16-clamp", "dconv/dconv_convert.inc",
              "const __m128i v = qToI32Trunc(qMin(qMax(y, qZero()), qSet1(65535.0)));",
              "const __m128i v = qToI32Trunc(qMin(qMax(y, qZero()), qSet1(65534.0)));",
              "values at the top of the 16-bit unsigned range come out one less"),
        Fault("dconv-swap32", "dconv/dconv_convert.inc",
              "    if constexpr (Swap) v = bswap32x4(v);\n", "\n",
              "32-bit values written big-endian (FITS) keep the machine's byte order"),
        Fault("dconv-stat-tail-min", "dconv/dconv_stat.inc",
              "mna[k] = v < mna[k] ? v : mna[k];", "mna[k] = v > mna[k] ? v : mna[k];",
              "a minimum among the last values of a block of odd length is missed"),
    ),
    # ---- resampling --------------------------------------------------------------------------
    *caught_by(H, ["test_proc"], "@proc",
        Fault("resample-bilinear-sign", "proc/geom/resample_samplers.h",
              "return a + r.fv * (b - a);", "return a + r.fv * (a - b);",
              "bilinear zoom blends the rows the wrong way"),
        Fault("resample-floor", "proc/geom/resample_frame.h",
              "return t - (f < static_cast<float>(t) ? 1 : 0);", "return t;",
              "a picture shifted left of its origin repeats its first column instead of showing the substrate"),
        Fault("resample-pull-margin", "proc/geom/resample_frame.h",
              "const int64_t d = x0 < 2 ? x0 : 2;", "const int64_t d = x0 < 1 ? x0 : 1;",
              "bicubic tiles of a zoomed picture show seams where they join"),
        # ---- convolution -------------------------------------------------------------------------
        Fault("conv-mean-tail", "proc/convolve/conv_rows.inc",
              "d[i] = kMean ? s * kMean9 : s;", "d[i] = s;",
              "the Blur filter makes the last columns of odd-width pictures nine times too bright"),
        # ---- value range, transfer functions, palettes ------------------------------------------
        Fault("range-min-above-max", "proc/bitmap/range.cpp",
              "if (r->minimum > r->maximum) {\n    r->minimum = r->maximum;",
              "if (r->minimum > r->maximum) {\n    r->maximum = r->minimum;",
              "a range whose minimum is typed above its maximum keeps the minimum, not the maximum"),
        Fault("transfer-log10", "proc/bitmap/transfer.cpp",
              "return t > 0.0 ? s1 * std::log10(t) : 0.0;", "return t > 0.0 ? s1 * std::log(t) : 0.0;",
              "the Log transfer function brightens by the natural logarithm"),
        Fault("transfer-byteswap-mask", "proc/bitmap/transfer.cpp",
              "((i >> 8) & 0x00FF00FFu)", "((i >> 8) & 0x0000FFFFu)",
              "the ByteSwap transfer function gives wrong levels"),
        Fault("transfer-bitshift-scale", "proc/bitmap/transfer.cpp",
              "std::min<uint32_t>(shift, 31) + 1)", "std::min<uint32_t>(shift, 31))",
              "the BitsShift transfer function is half as bright"),
        Fault("palette-c1-band", "proc/bitmap/palette_rows.cpp",
              "if (L <= P.bands[b].upto) {", "if (L < P.bands[b].upto) {",
              "the C1 and C2 palettes give the last level of each band the next band's colour"),
        Fault("palette-hsv3-order", "proc/bitmap/palette_rows.cpp",
              "put(o, kFull - g, kFull - r, kFull - bl);", "put(o, kFull - r, kFull - g, kFull - bl);",
              "the HSV3 palette (the inverted member) swaps red and green"),
        Fault("palette-levels-round", "proc/bitmap/palette.cpp",
              "satTrunc<int32_t>(nv + 0.5)", "satTrunc<int32_t>(nv)",
              "pictures of fewer than 16 bits a level land one level low"),
        # ---- slice statistics --------------------------------------------------------------------
        Fault("stat-median-even", "proc/slice/slice_stat_moments.cpp",
              "(s[n / 2 - 1] + s[n / 2]) * 0.5", "s[n / 2]",
              "the median of an even count of samples is the upper middle one"),
        Fault("stat-bias-19", "proc/slice/slice_stat_moments.cpp",
              "if (n <= 19) return kBias[n - 2];", "if (n < 19) return kBias[n - 2];",
              "the sigma of 19 samples uses the large-count formula"),
        Fault("stat-dispersion", "proc/slice/slice_stat_moments.cpp",
              "const F dispersion = n > 2 ? ss / (n - 1) : ss;", "const F dispersion = n > 2 ? ss / n : ss;",
              "the dispersion divides by n, not n - 1"),
        # n = 2 divides by n - 1 = 1, which is what the other branch gives: no result changes.
        Fault("stat-dispersion-2", "proc/slice/slice_stat_moments.cpp",
              "const F dispersion = n > 2 ? ss / (n - 1) : ss;", "const F dispersion = n > 1 ? ss / (n - 1) : ss;",
              "nothing", equivalent="for n = 2 both branches give ss"),
        Fault("stat-mode-tie", "proc/slice/slice_stat_hist.cpp",
              "if (w->bins[j] > w->bins[best]) best = j;", "if (w->bins[j] >= w->bins[best]) best = j;",
              "of two equal histogram peaks the mode is the upper one"),
        Fault("stat-background-clip", "proc/slice/slice_stat_moments.cpp",
              "hi = mean1 + 4 * sd1;", "hi = mean1 + 2 * sd1;",
              "the background level leaves out samples between 2 and 4 sigma above its mean"),
    ),
    # ---- regions and object geometry ---------------------------------------------------------
    *caught_by(H, ["test_sobj"], "@sobj",
        Fault("ellipse-start", "sobj/region/region_ellipse.cpp",
              "I d = (asq >> 2) - b * asq + bsq;", "I d = (asq >> 1) - b * asq + bsq;",
              "ellipses and circles get the wrong outline"),
        Fault("ellipse-step", "sobj/region/region_ellipse.cpp",
              "      if (d > 0) {", "      if (d >= 0) {",
              "32 of the ellipse boxes up to 40 x 40 get other pixels: a 3 x 3 ellipse is a plus of 5, "
              "7 x 5 has 23 pixels, not 31"),
        Fault("polygon-step-tie", "sobj/region/region_polygon.cpp",
              "  } else if (e.d >= 0) {", "  } else if (e.d > 0) {",
              "polygons with edges leaning left get pixels off their outline"),
        Fault("path-length-sign", "sobj/geometry.cpp",
              "len += std::fabs(dy);", "len += dy;",
              "a vertical line drawn upward has a negative length"),
    ),
    # ---- calculator and number reading -------------------------------------------------------
    *caught_by(H, ["test_util"], "@util",
        Fault("calc-le", "util/calc_ops.cpp",
              "case kCalcOpLe: setInt(left, a <= b); break;", "case kCalcOpLe: setInt(left, a < b); break;",
              "\"2 <= 2\" gives 0"),
        Fault("int-min", "util/calc_number.cpp",
              "mag > kMax + (negative ? 1u : 0u)", "mag > kMax",
              "\"-9223372036854775808\" is read as out of range"),
        Fault("int-octal", "util/calc_number.cpp",
              "base = s[0] == '0' ? 8 : 10;", "base = 10;",
              "a number with a leading 0 (017) is read as decimal in edit fields and DSV sizes"),
    ),
    # ---- command parser ----------------------------------------------------------------------
    *caught_by(H, ["test_cmdparse"], "@cmdparse",
        Fault("cmd-names-bound", "app/cmdparse/cmd_parse.cpp",
              "name && tried < kCmdNamesMax;", "name && tried <= kCmdNamesMax;",
              "the 101st name of a command, past the 100 names tried, is taken"),
        Fault("cmd-arg-count", "app/cmdparse/cmd_parse.cpp",
              "for (int taken = 0; taken < cmd->argCount; ++taken) {",
              "for (int taken = 0; taken <= cmd->argCount; ++taken) {",
              "a command takes one word more than it has arguments, and the file name after it is lost"),
        Fault("cmd-quoted-word-end", "app/cmdparse/cmd_parse.cpp",
              "while (p < end && !isQuote(*p)) {\n      if (n < size - 1) buffer[n++] = *p;",
              "while (p < end && !isQuote(*p)) {\n      if (n < size) buffer[n++] = *p;",
              "a quoted path as long as the word buffer writes its terminator one byte past the buffer"),
        Fault("cmd-range-clamp", "app/cmdparse/cmd_parse.cpp",
              "return v < lo ? lo : v > hi ? hi : v;", "return v < lo ? lo : v < hi ? hi : v;",
              "a command's ranged argument below its upper limit is taken as the limit"),
    ),
    # ---- the hand-over socket ----------------------------------------------------------------
    *caught_by(N, ["test_plat"], "@plat",
        Fault("handover-address-size", "plat/instance_handover.cpp",
              "if (path.size() >= sizeof addr.sun_path && dirFd >= 0)",
              "if (path.size() > sizeof addr.sun_path && dirFd >= 0)",
              "in a runtime folder whose hand-over socket path is 108 bytes long, the size of a socket "
              "address, a second start opens a second instance instead of handing its line over"),
    ),
    # ---- GUI read-outs, rulers, zoom ---------------------------------------------------------
    *caught_by(N, ["test_area"], "@area",
        Fault("readout-one-based", "area/readout.cpp",
              "std::floor(x) + 1.0", "std::floor(x)",
              "the cursor read-out numbers pixels from 0"),
        Fault("readout-value-trunc", "area/readout.cpp",
              "if (rounding) v = std::trunc(v);", "if (rounding) v = std::floor(v);",
              "a rounded negative value read-out shows one less (-2.5 as -3)"),
        Fault("readout-value-digits", "area/readout.cpp",
              "constexpr int kValueDigits = 10;", "constexpr int kValueDigits = 9;",
              "the value read-out shows one digit less"),
    ),
    *caught_by(N, ["test_area", "test_area_gl"], "@area/*_test.cpp,*_gltest.cpp",
        Fault("ruler-tick-lengths", "area/rulers.cpp",
              "(k % 2 == 0 ? D * 0.6 : D * 0.8)", "(k % 2 == 0 ? D * 0.8 : D * 0.6)",
              "the ruler's half-step ticks are shorter than its quarter-step ticks"),
        Fault("ruler-label-start", "area/rulers.cpp",
              "pv = ax.labelStart.pixels + ro.n * pStep;", "pv = ax.labelStart.pixels + (ro.n + 1) * pStep;",
              "a scrolled ruler labels its ticks one step too high"),
    ),
    *caught_by(N, ["test_view"], "@view",
        Fault("zoom-about-cross", "view/imageview.cpp",
              "d = z + (d - z) * factor;", "d = z + (d - z) / factor;",
              "zooming moves the picture away from the cross-hair"),
        Fault("zoom-key-step", "view/imagekeys.cpp",
              "double delta = has(e, kGwKeyShift) ? 0.1 : 0.01;", "double delta = has(e, kGwKeyShift) ? 0.01 : 0.1;",
              "keypad + zooms by 0.1 and Shift+keypad + by 0.01"),
    ),
]


def suites_regex(spec):
    """A ctest regex of the suites in the named test sources ("@io", "@area/*_gltest.cpp")."""
    if not spec.startswith("@"):
        return spec
    folder, _, patterns = spec[1:].partition("/")
    names = set()
    paths = [p for pattern in (patterns or "*_test.cpp").split(",")
             for p in glob.glob(os.path.join(ROOT, "tests", folder, pattern))]
    for path in sorted(paths):
        with open(path, encoding="utf-8") as fh:
            names |= set(re.findall(r"^TEST(?:_F|_P)?\((\w+)", fh.read(), re.M))
    if not names:
        sys.exit(f"no test suites in tests/{folder}/{patterns or '*_test.cpp'}")
    # Parameterised suites are named "Prefix/Suite.Case/Param". (CMake's regular expressions
    # know no (?:) and no \w.)
    return r"^([A-Za-z0-9_]+/)?(" + "|".join(sorted(names)) + r")\."


def run(cmd, **kw):
    """Runs cmd in a process group of its own, which is ended with it on any way out (an
    interrupt included), so that no compiler or test outlives the fault it was started for."""
    p = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                         start_new_session=True, **kw)
    try:
        out, _ = p.communicate()
    except BaseException:
        try:
            os.killpg(p.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        p.wait()
        raise
    return subprocess.CompletedProcess(cmd, p.returncode, out)


def locate(f):
    """The line of the fault's text, or an error when it is not there exactly once."""
    path = os.path.join(ROOT, f.file)
    try:
        with open(path, encoding="utf-8") as fh:
            text = fh.read()
    except OSError as e:
        return f"{f.id}: {f.file}: {e.strerror}"
    n = text.count(f.find)
    if n != 1:
        return f"{f.id}: {f.file}: the text {f.find!r} is found {n} times, not once"
    if f.replace == f.find:
        return f"{f.id}: {f.file}: the planted text is the original"
    f.line = text[: text.index(f.find)].count("\n") + 1
    return None


# While a fault is planted, the original file waits here too: a run that was killed (not only
# interrupted) is put right by the next start of the script.
PENDING = os.path.join(ROOT, "build", "plant_faults.pending")
SIGNALS = {signal.SIGINT, signal.SIGTERM, signal.SIGHUP}


def write_atomic(path, data):
    tmp = path + ".plant_faults.tmp"
    with open(tmp, "wb") as fh:
        fh.write(data)
    os.replace(tmp, path)


def recover():
    if not os.path.exists(PENDING):
        return
    with open(PENDING, "rb") as fh:
        rel, _, original = fh.read().partition(b"\n")
    write_atomic(os.path.join(ROOT, rel.decode("utf-8")), original)
    os.remove(PENDING)
    print(f"put back {rel.decode('utf-8')}, left planted by a run that was killed", file=sys.stderr)


class Planted:
    """The file with the fault in it for the time of a `with` block; put back on every way out."""

    def __init__(self, f):
        self.path = os.path.join(ROOT, f.file)
        self.f = f
        self.original = None

    def __enter__(self):
        # No signal may come between planting and the `with` block: __exit__ would not run.
        old = signal.pthread_sigmask(signal.SIG_BLOCK, SIGNALS)
        try:
            with open(self.path, "rb") as fh:
                self.original = fh.read()
            os.makedirs(os.path.dirname(PENDING), exist_ok=True)
            write_atomic(PENDING, self.f.file.encode("utf-8") + b"\n" + self.original)
            text = self.original.decode("utf-8")
            write_atomic(self.path, text.replace(self.f.find, self.f.replace, 1).encode("utf-8"))
        finally:
            signal.pthread_sigmask(signal.SIG_SETMASK, old)
        return self

    def __exit__(self, *exc):
        # No signal may cut the restore short. The modification time stays new: the next build
        # compiles the file again.
        old = signal.pthread_sigmask(signal.SIG_BLOCK, SIGNALS)
        try:
            write_atomic(self.path, self.original)
            os.remove(PENDING)
        finally:
            signal.pthread_sigmask(signal.SIG_SETMASK, old)
        return False


def configure(build, tier):
    if os.path.exists(os.path.join(build, "build.ninja")):
        return
    opts = ["-DZOLK_WERROR=ON", "-DCMAKE_BUILD_TYPE=Release", "-DCMAKE_CXX_FLAGS_RELEASE=-O2"]
    if shutil.which("ccache"):
        opts += ["-DCMAKE_CXX_COMPILER_LAUNCHER=ccache", "-DCMAKE_C_COMPILER_LAUNCHER=ccache"]
    env = dict(os.environ)
    if tier == H:
        # As CI configures it: no display package may be looked for.
        env["PKG_CONFIG_LIBDIR"] = "/nonexistent"
        opts += ["-DZOLK_GUI=OFF", "--no-warn-unused-cli", "-DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=ON"]
        opts += [f"-DCMAKE_DISABLE_FIND_PACKAGE_{p}=ON"
                 for p in ("SDL2", "OpenGL", "Freetype", "Fontconfig", "GTK3", "X11")]
    r = run(["cmake", "-S", ROOT, "-B", build, "-G", "Ninja"] + opts, env=env)
    if r.returncode:
        sys.exit(f"configure of {build} failed:\n{r.stdout[-3000:]}")


def build(dir_, programs, jobs):
    return run(["ninja", "-C", dir_, f"-j{jobs}"] + programs)


def ctest(dir_, regex, tier, jobs):
    """The failed tests' names (none when every test passed) and ctest's output."""
    failed_log = os.path.join(dir_, "Testing", "Temporary", "LastTestsFailed.log")
    if os.path.exists(failed_log):
        os.remove(failed_log)
    env = dict(os.environ)
    for k in ("DISPLAY", "WAYLAND_DISPLAY"):
        env.pop(k, None)
    env.update(GSETTINGS_BACKEND="memory", NO_AT_BRIDGE="1")
    cmd = ["ctest", "--test-dir", dir_, "-R", suites_regex(regex), "-j", str(jobs), "--timeout", "300", "--no-tests=error"]
    if tier == N:
        cmd += ["-LE", "asan_e2e"]  # those run on the sanitizer build in CI
    r = run(cmd, env=env)
    if r.returncode == 0:
        return [], r.stdout
    names = []
    if os.path.exists(failed_log):
        with open(failed_log) as fh:
            # "N:Name", parameterised ones followed by "  # GetParam() = ...".
            names = [ln.strip().split(":", 1)[-1].split("  #")[0] for ln in fh if ln.strip()]
    return names or ["(ctest failed: " + r.stdout.strip().splitlines()[-1] + ")"], r.stdout


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--only", default="", help="comma-separated fault ids")
    ap.add_argument("--check", action="store_true", help="only find every fault's text")
    ap.add_argument("--list", action="store_true", help="print the faults")
    ap.add_argument("--gui-build", default=os.path.join(ROOT, "build", "faults"))
    ap.add_argument("--headless-build", default=os.path.join(ROOT, "build", "faults-headless"))
    ap.add_argument("--jobs", type=int, default=3)
    a = ap.parse_args()

    faults = FAULTS
    if a.only:
        want = set(a.only.split(","))
        unknown = want - {f.id for f in FAULTS}
        if unknown:
            sys.exit("unknown fault ids: " + ", ".join(sorted(unknown)))
        faults = [f for f in FAULTS if f.id in want]
    ids = [f.id for f in FAULTS]
    assert len(ids) == len(set(ids)), "fault ids repeat"
    # Signals end the run through the `finally` of the planted file, as Ctrl-C does.
    # (SIGINT too: a shell starts a background job with it ignored.)
    for s in SIGNALS:
        signal.signal(s, signal.default_int_handler)
    recover()

    missing = {}
    for f in faults:
        e = locate(f)
        if e:
            missing[f.id] = e

    def shout_missing():
        if missing:
            print(f"\nNOT APPLICABLE: {len(missing)} fault(s) whose text is not in the tree exactly once; "
                  "update their `find` in scripts/plant_faults.py:", file=sys.stderr)
            for e in missing.values():
                print("  " + e, file=sys.stderr)
            print(file=sys.stderr, flush=True)

    shout_missing()
    if a.list or a.check:
        for f in faults:
            mark = " (equivalent)" if f.equivalent else " (NOT APPLICABLE)" if f.id in missing else ""
            where = f"{f.file}:{f.line}" if f.id not in missing else f.file
            print(f"{f.id:24} {where}  [{f.tier}] {f.tests}{mark}\n    {f.see}")
        print(f"{len(faults)} faults, {len(faults) - len(missing)} found once, {len(missing)} not applicable")
        return 2 if missing else 0

    dirs = {H: os.path.abspath(a.headless_build), N: os.path.abspath(a.gui_build)}
    applied = [f for f in faults if not f.equivalent and f.id not in missing]

    # The tests must pass on the tree as it is, or a failure says nothing of a fault.
    for tier in (H, N):
        group = [f for f in applied if f.tier == tier]
        if not group:
            continue
        configure(dirs[tier], tier)
        programs = sorted({p for f in group for p in f.programs})
        r = build(dirs[tier], programs, a.jobs)
        if r.returncode:
            sys.exit(f"the {tier} build fails without any fault:\n{r.stdout[-3000:]}")
        # One run per selection: CMake's regular expressions take few groups.
        for regex in sorted({f.tests for f in group}):
            failed, out = ctest(dirs[tier], regex, tier, a.jobs)
            if failed:
                sys.exit(f"the {tier} tests fail without any fault: {', '.join(failed)}\n{out[-3000:]}")
        print(f"baseline {tier}: built {' '.join(programs)}; the tests pass", flush=True)

    rows = []
    broken = []
    try:
        for i, f in enumerate(faults, 1):
            if f.id in missing:
                rows.append((f, "NOT APPLICABLE: its text is not in the file exactly once"))
                print(f"[{i}/{len(faults)}] {f.id}: {f.file}: NOT APPLICABLE", flush=True)
                continue
            if f.equivalent:
                rows.append((f, "equivalent: " + f.equivalent))
                continue
            print(f"[{i}/{len(faults)}] {f.id}: {f.file}:{f.line} ...", end=" ", flush=True)
            with Planted(f):
                r = build(dirs[f.tier], f.programs, a.jobs)
                if r.returncode:
                    broken.append(f)
                    rows.append((f, "BUILD BROKE"))
                    print("the build broke:\n" + r.stdout[-2000:], flush=True)
                    continue
                failed, _ = ctest(dirs[f.tier], f.tests, f.tier, a.jobs)
            result = f"caught by {f.tier}: {failed[0]}" + (f" (+{len(failed) - 1})" if len(failed) > 1 else "") \
                if failed else "SURVIVED"
            rows.append((f, result))
            print(result, flush=True)
    except KeyboardInterrupt:
        print("\ninterrupted: the planted file is back as it was", file=sys.stderr)
        return 130
    finally:
        # Leave the build folders without a planted fault in them.
        for tier in (H, N):
            programs = sorted({p for f in applied if f.tier == tier for p in f.programs})
            if programs and os.path.exists(os.path.join(dirs[tier], "build.ninja")):
                build(dirs[tier], programs, a.jobs)

    print()
    print("| file:line | fault | what a user would see | tier and test that caught it |")
    print("|---|---|---|---|")
    for f, result in rows:
        where = f"{f.file}:{f.line}" if f.id not in missing else f.file
        print(f"| {where} | {f.id} | {f.see} | {result} |")
    caught = sum(1 for _, r in rows if r.startswith("caught"))
    applicable = len(applied)
    if broken:
        print(f"faults that do not build (fix them): {', '.join(f.id for f in broken)}")
    sys.stdout.flush()
    shout_missing()
    print(f"caught / applicable: {caught} / {applicable}"
          + (f"  ({len(missing)} NOT APPLICABLE)" if missing else ""))
    if missing:
        return 2
    return 0 if caught == applicable else 1


if __name__ == "__main__":
    sys.exit(main())
