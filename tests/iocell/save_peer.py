# Peers of the saving road.
#   save_peer.py make DIR            sources: FITS of every standard type (astropy; unsigned 64-bit
#                                    values too), a scaled 16-bit FITS, a raw little-endian 16-bit
#                                    file with its service file, a BMP (Pillow) and a JPEG (cjpeg),
#                                    a FITS of 26 value cards
#   save_peer.py check SRC OUT...    for each pair, astropy's physical values of OUT against the
#                                    source's (integers of one type as they are), and the data's
#                                    place in OUT: "SRC same N offset K"
#   save_peer.py text SRC OUT...     for each pair, numpy's reading of the text OUT against the
#                                    source's physical values (stored * BSCALE + BZERO in doubles),
#                                    bit for bit: "SRC equal N"
import os
import subprocess
import sys

import numpy as np
from astropy.io import fits
from PIL import Image


def make(d):
    os.makedirs(d, exist_ok=True)
    r = np.random.RandomState(7)
    shape = (37, 53)
    fits.PrimaryHDU((r.standard_normal(shape) * 3000).astype(">i2")).writeto(d + "/i16.fits", overwrite=True)
    fits.PrimaryHDU((r.random_sample(shape) * 65535).astype("uint16")).writeto(d + "/u16.fits", overwrite=True)
    fits.PrimaryHDU((r.standard_normal(shape) * 1e8).astype(">i4")).writeto(d + "/i32.fits", overwrite=True)
    # Unsigned 64-bit values a double holds (BZERO 2^63): small ones and ones near 2^63 and 2^64.
    u64 = r.randint(0, 2**53, shape, dtype=np.uint64)
    u64.flat[:8] = [0, 1, 2, 1023, 2**53, 2**63, 2**63 + 2048, 2**64 - 2048]
    fits.PrimaryHDU(u64).writeto(d + "/u64.fits", overwrite=True)
    f32 = (r.standard_normal(shape) * 1e3).astype(">f4")
    f32[3, 4] = np.nan
    fits.PrimaryHDU(f32).writeto(d + "/f32.fits", overwrite=True)
    fits.PrimaryHDU(r.standard_normal(shape).astype(">f8") * 1e-200).writeto(d + "/f64.fits", overwrite=True)
    # BSCALE 0.1 is no power of two: the road must give back the very same stored integers.
    h = fits.PrimaryHDU((r.standard_normal(shape) * 3000).astype(">i2"))
    h.header["BSCALE"] = 0.1
    h.header["BZERO"] = -250.0
    h.writeto(d + "/s16.fits", overwrite=True, output_verify="ignore")
    h = fits.PrimaryHDU(np.arange(shape[0] * shape[1], dtype=">i2").reshape(shape) - 900)
    h.header["BSCALE"] = 2.0
    h.header["BZERO"] = -100.0
    h.writeto(d + "/s2.fits", overwrite=True)
    raw = (r.standard_normal(shape) * 3000).astype("<i2")
    raw.tofile(d + "/le16.dat")
    with open(d + "/le16.%dat", "w") as f:
        f.write("  %d  %d\n  0  0\n  BITPIX=16\n" % (shape[1], shape[0]))
    y, x = np.mgrid[0 : shape[0], 0 : shape[1]]
    rgb = np.dstack([(x * 4) % 256, (y * 6) % 256, ((x + y) * 3) % 256]).astype(np.uint8)
    Image.fromarray(rgb).save(d + "/pic.bmp")
    Image.fromarray(rgb).save(d + "/pic.ppm")
    with open(d + "/pic.jpg", "wb") as out:
        subprocess.run(["cjpeg", "-quality", "90", d + "/pic.ppm"], stdout=out, check=True)
    cards = fits.PrimaryHDU(np.arange(12, dtype=">i2").reshape(3, 4))
    for i in range(20):
        cards.header["KEY%02d" % i] = (i * 1.5, "card %d" % i)
    assert len([k for k in cards.header if k not in ("COMMENT", "HISTORY", "")]) == 26
    cards.writeto(d + "/cards26.fits", overwrite=True)


def source_values(src):
    ext = os.path.splitext(src)[1]
    if ext == ".fits":
        return fits.getdata(src).astype(np.float64)
    if ext == ".dat":
        return np.fromfile(src, dtype="<i2").astype(np.float64)
    if ext == ".bmp":
        return np.asarray(Image.open(src).convert("RGB"), dtype=np.float64).sum(axis=2)
    if ext == ".jpg":
        ppm = subprocess.run(["djpeg", "-dct", "float", "-pnm", src], capture_output=True, check=True).stdout
        img = np.asarray(Image.open(__import__("io").BytesIO(ppm)).convert("RGB"), dtype=np.float64)
        return img.sum(axis=2)
    raise SystemExit("unknown source " + src)


def physical(src):
    if os.path.splitext(src)[1] != ".fits":
        return source_values(src)
    with fits.open(src, do_not_scale_image_data=True) as hdul:
        hdr = hdul[0].header
        return hdul[0].data.astype(np.float64) * hdr.get("BSCALE", 1.0) + hdr.get("BZERO", 0.0)


def text(src, out):
    want = physical(src).ravel()
    got = np.loadtxt(out, dtype=np.float64).ravel()
    name = os.path.basename(src)
    if got.shape != want.shape:
        print("%s count %d != %d" % (name, got.size, want.size))
        return False
    same = got.view(np.uint64) == want.view(np.uint64)
    if not same.all():
        i = int(np.argmin(same))
        print("%s differs at %d: %r != %r" % (name, i, got[i], want[i]))
        return False
    print("%s equal %d" % (name, got.size))
    return True


def check(src, out):
    want = source_values(src).ravel()
    with fits.open(out) as hdul:
        stored = hdul[0].data.ravel()
        got = stored.astype(np.float64)
        offset = hdul.fileinfo(0)["datLoc"]
    name = os.path.basename(src)
    if got.shape != want.shape:
        print("%s shape %s != %s" % (name, got.shape, want.shape))
        return False
    same = (got == want) | (np.isnan(got) & np.isnan(want))
    # Integers of the same type are compared as they are: doubles do not tell 64-bit ones apart.
    if os.path.splitext(src)[1] == ".fits":
        wanted = fits.getdata(src).ravel()
        if wanted.dtype == stored.dtype and wanted.dtype.kind in "iu":
            same = wanted == stored
    if not same.all():
        i = int(np.argmin(same))
        print("%s differs at %d: %r != %r" % (name, i, got[i], want[i]))
        return False
    print("%s same %d offset %d" % (name, got.size, offset))
    return True


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2])
    else:
        pairs = sys.argv[2:]
        compare = text if sys.argv[1] == "text" else check
        ok = [compare(pairs[i], pairs[i + 1]) for i in range(0, len(pairs), 2)]
        sys.exit(0 if all(ok) else 1)
