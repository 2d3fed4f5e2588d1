# Writes the raster readers' cross-check fixtures into a directory, each made
# by another program (Pillow, netpbm, ImageMagick, GraphicsMagick), with what
# a reference decoder makes of it:
#   NAME          the file
#   NAME.values   "W H 1" then the pixel values Ordwell must give, one byte each
#   NAME.colours  "W H 3" then the colours each pixel must show (red, green, blue)
#   NAME.skip     why the row could not be made (a program is missing)
# Run with Debian's /usr/bin/python3 (Pillow and numpy).
import os
import struct
import subprocess
import sys
import zlib

import numpy as np
from PIL import Image

out = sys.argv[1]
NETPBM = "/usr/bin"
CONVERT = "/usr/bin/convert"
GM = "/usr/bin/gm"


def path(name):
    return os.path.join(out, name)


def write_ref(name, suffix, array):
    # Ordwell keeps the first 1024 rows and columns.
    a = np.ascontiguousarray(np.asarray(array)[:1024, :1024], dtype=np.uint8)
    h, w = a.shape[:2]
    c = 1 if a.ndim == 2 else a.shape[2]
    with open(path(name + suffix), "wb") as f:
        f.write(b"%d %d %d\n" % (w, h, c))
        f.write(a.tobytes())


def skip(name, why):
    with open(path(name + ".skip"), "w") as f:
        f.write(why)


def need(name, *programs):
    for p in programs:
        if not os.access(p, os.X_OK):
            skip(name, p + " is not installed")
            return False
    return True


def run(command, stdin=None, stdout=None):
    subprocess.run(command, check=True, stdin=stdin, stdout=stdout, stderr=subprocess.DEVNULL)


def pipe(command, source, target):
    with open(source, "rb") as i, open(target, "wb") as o:
        run(command, stdin=i, stdout=o)


def photo(w, h):
    # Smooth fields of brightness and hue under a fine grain, as in a photograph.
    y, x = np.mgrid[0:h, 0:w]
    u, v = x / w, y / h
    light = 120 + 90 * np.sin(5 * u + 3 * v * v) * np.cos(2 * v - u)
    warm, green = 40 * np.sin(3 * u + 1), 30 * np.cos(4 * v - 2 * u)
    grain = np.random.default_rng(7).integers(-3, 4, (h, w))
    rgb = np.stack([light + warm, light + green - warm / 3, light - warm - green / 2], axis=2)
    return np.clip(np.rint(rgb) + grain[:, :, None], 0, 255).astype(np.uint8)


def few(w, h):
    colours = np.array([[250, 10, 10], [0, 0, 90], [30, 200, 40], [77, 77, 77], [255, 255, 0], [9, 8, 7]], np.uint8)
    y, x = np.mgrid[0:h, 0:w]
    return colours[(x // 3 + y // 2) % len(colours)]


def ramp(w, h, top=255):
    y, x = np.mgrid[0:h, 0:w]
    return ((x * 7 + y * 13) % (top + 1)).astype(np.uint16)


def pillow_reference(name):
    # What Pillow decodes, brought to 8 bits the way Ordwell's rules say:
    # 16-bit samples keep their high byte, alpha is dropped.
    im = Image.open(path(name))
    if im.mode == "P":
        write_ref(name, ".values", np.array(im))
        write_ref(name, ".colours", np.array(im.convert("RGB")))
    elif im.mode in ("I;16", "I;16B", "I"):
        write_ref(name, ".values", np.array(im).astype(np.uint32) >> 8)
    elif im.mode in ("1", "L", "LA"):
        write_ref(name, ".values", np.array(im.convert("L")))
    else:
        write_ref(name, ".colours", np.array(im.convert("RGB")))


def netpbm_colours(name, decoder):
    # The colours a netpbm decoder gives (a PPM, any maxval), read by Pillow.
    ppm = path(name + ".ref.ppm")
    pipe([NETPBM + "/" + decoder], path(name), ppm)
    write_ref(name, ".colours", np.array(Image.open(ppm).convert("RGB")))


def pam_values(name):
    # The samples netpbm reads, scaled to 0-255 (rounded) by pamdepth.
    pgm = path(name + ".ref.pnm")
    with open(path(name), "rb") as i, open(pgm, "wb") as o:
        p = subprocess.Popen([NETPBM + "/pamdepth", "255"], stdin=i, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        run([NETPBM + "/pamtopnm"], stdin=p.stdout, stdout=o)
        p.wait()
    im = Image.open(pgm)
    if im.mode == "RGB":
        write_ref(name, ".colours", np.array(im))
    else:
        write_ref(name, ".values", np.array(im.convert("L")))


def save_pnm(array, target, maxval=255, plain=False):
    # Portable maps written by hand only as sources for netpbm's own tools.
    a = np.asarray(array)
    magic = b"P5" if a.ndim == 2 else b"P6"
    with open(target, "wb") as f:
        f.write(b"%s\n%d %d\n%d\n" % (magic, a.shape[1], a.shape[0], maxval))
        f.write(a.astype(">u2" if maxval > 255 else np.uint8).tobytes())


# ---- PNG

def png_pillow():
    Image.fromarray(ramp(300, 7).astype(np.uint8), "L").save(path("gray8.png"))
    p = Image.fromarray((ramp(9, 4) % 16).astype(np.uint8), "P")
    p.putpalette([v for i in range(16) for v in (i * 16, 255 - i * 16, i * 7)])
    p.save(path("pal8.png"), bits=8)
    for bits in (1, 2, 4):
        q = Image.fromarray((ramp(37, 5) % (1 << bits)).astype(np.uint8), "P")
        q.putpalette([v for i in range(1 << bits) for v in (i * 40 % 256, 200 - i * 9, 90 + i)])
        q.save(path("pal%d.png" % bits), bits=bits)
    Image.fromarray(ramp(19, 6) % 3 == 0).save(path("gray1.png"))
    Image.fromarray((ramp(33, 9, 65535) * 2021 % 65536).astype(np.uint16)).save(path("gray16.png"))
    Image.fromarray(np.dstack([ramp(11, 4).astype(np.uint8), np.full((4, 11), 99, np.uint8)]), "LA").save(path("graya.png"))
    g = ramp(23, 5).astype(np.uint8)
    Image.fromarray(np.dstack([g, g, g]), "RGB").save(path("rgb_gray.png"))
    Image.fromarray(photo(160, 120), "RGB").save(path("rgb_photo.png"))
    Image.fromarray(np.dstack([photo(64, 48), np.full((48, 64), 128, np.uint8)]), "RGBA").save(path("rgba_photo.png"))
    Image.fromarray(few(31, 9), "RGB").save(path("rgb_few.png"))
    Image.fromarray(photo(24, 24), "RGB").save(path("rgb_tiny_photo.png"))
    t = Image.fromarray((ramp(12, 3) % 4).astype(np.uint8), "P")
    t.putpalette([10, 20, 30, 200, 0, 0, 0, 200, 0, 5, 5, 250])
    t.save(path("pal_trns.png"), transparency=2)
    Image.fromarray(ramp(14, 3).astype(np.uint8), "L").save(path("gray_trns.png"), transparency=21)
    Image.fromarray(ramp(40000, 3).astype(np.uint8), "L").save(path("gray_wide.png"))
    Image.fromarray(ramp(3, 40000).astype(np.uint8), "L").save(path("gray_tall.png"))
    for name in ("gray8.png", "pal8.png", "pal1.png", "pal2.png", "pal4.png", "gray1.png", "gray16.png", "graya.png",
                 "rgb_gray.png", "rgb_photo.png", "rgb_tiny_photo.png", "gray_tall.png", "rgba_photo.png", "rgb_few.png", "pal_trns.png", "gray_trns.png",
                 "gray_wide.png"):
        pillow_reference(name)


def png_netpbm():
    names = ("gray2.png", "gray4.png", "rgb16.png", "inter_rgb.png", "inter_tall.png", "inter_wide.png")
    if not all(need(n, NETPBM + "/pnmtopng") for n in names):
        return
    for bits, name in ((2, "gray2.png"), (4, "gray4.png")):
        top = (1 << bits) - 1
        source = path(name + ".src.pgm")
        save_pnm(ramp(29, 6, top), source, maxval=top)
        pipe([NETPBM + "/pnmtopng"], source, path(name))
        # libpng expands v of 2^b - 1 to v * 255 / (2^b - 1) exactly.
        write_ref(name, ".values", ramp(29, 6, top) * (255 // top))
    rgb16 = np.dstack([ramp(17, 5, 65535) * 3001 % 65536, ramp(17, 5, 65535) * 77 % 65536, ramp(17, 5, 65535) * 5 % 65536])
    save_pnm(rgb16, path("rgb16.png.src.ppm"), maxval=65535)
    pipe([NETPBM + "/pnmtopng"], path("rgb16.png.src.ppm"), path("rgb16.png"))
    write_ref("rgb16.png", ".colours", rgb16 >> 8)
    save_pnm(few(45, 13), path("inter_rgb.png.src.ppm"))
    pipe([NETPBM + "/pnmtopng", "-interlace"], path("inter_rgb.png.src.ppm"), path("inter_rgb.png"))
    pillow_reference("inter_rgb.png")
    save_pnm(ramp(3, 1100).astype(np.uint8), path("inter_tall.png.src.pgm"))
    pipe([NETPBM + "/pnmtopng", "-interlace"], path("inter_tall.png.src.pgm"), path("inter_tall.png"))
    write_ref("inter_tall.png", ".values", ramp(3, 1100).astype(np.uint8))
    save_pnm(photo(1100, 9), path("inter_wide.png.src.ppm"))
    pipe([NETPBM + "/pnmtopng", "-interlace"], path("inter_wide.png.src.ppm"), path("inter_wide.png"))
    pillow_reference("inter_wide.png")


def png_magick():
    rows = (("inter_gray16.png", ["-size", "37x21", "gradient:black-white", "-depth", "16", "-interlace", "PNG",
                                  "-define", "png:color-type=0"]),
            ("graya16.png", ["-size", "13x7", "gradient:gray20-gray90", "-alpha", "set", "-channel", "A", "-evaluate",
                             "set", "60%", "+channel", "-depth", "16", "-define", "png:color-type=4"]),
            ("rgba16.png", ["-size", "20x9", "gradient:red-blue", "-alpha", "set", "-depth", "16", "PNG64:"]))
    for name, args in rows:
        if not need(name, CONVERT):
            continue
        target = path(name)
        if args[-1].endswith(":"):
            args, target = args[:-1], args[-1] + target
        run([CONVERT] + args + [target])
        pillow_reference(name)


# ---- PCX

def pcx():
    Image.fromarray(photo(120, 80), "RGB").save(path("pillow_photo.pcx"))
    Image.fromarray(ramp(21, 7) % 3 == 0).save(path("pillow_mono.pcx"))
    photo_png = path("photo.src.png")
    Image.fromarray(photo(150, 100), "RGB").save(photo_png)
    gray_png = path("gray.src.png")
    Image.fromarray(ramp(41, 9).astype(np.uint8), "L").save(gray_png)
    made = ["pillow_photo.pcx", "pillow_mono.pcx"]
    if need("magick_photo.pcx", CONVERT):
        run([CONVERT, photo_png, path("magick_photo.pcx")])
        made.append("magick_photo.pcx")
    if need("magick_gray3.pcx", CONVERT):
        run([CONVERT, gray_png, "-type", "TrueColor", path("magick_gray3.pcx")])
        made.append("magick_gray3.pcx")
    if need("gm_gray.pcx", GM):
        run([GM, "convert", gray_png, path("gm_gray.pcx")])
        made.append("gm_gray.pcx")
    if need("gm_photo.pcx", GM):
        run([GM, "convert", photo_png, path("gm_photo.pcx")])
        made.append("gm_photo.pcx")
    # netpbm's ppmtopcx picks the layout from the number of colours.
    for name, colours, args in (("bits1x1.pcx", 2, []), ("bits1x2.pcx", 4, []), ("bits1x3.pcx", 8, []),
                                ("bits1x4.pcx", 16, []), ("bits2.pcx", 4, ["-packed"]),
                                ("bits4.pcx", 16, ["-packed"])):
        if not need(name, NETPBM + "/ppmtopcx", NETPBM + "/pcxtoppm"):
            continue
        palette = np.array([[(i * 53) % 256, (i * 101 + 40) % 256, (255 - i * 15) % 256] for i in range(colours)], np.uint8)
        save_pnm(palette[ramp(33, 7) % colours], path(name + ".src.ppm"))
        pipe([NETPBM + "/ppmtopcx"] + args, path(name + ".src.ppm"), path(name))
        made.append(name)
    for name in made:
        if name.startswith("gm_"):
            # Not run-length encoded, which pcxtoppm refuses: GraphicsMagick's own reading.
            run([GM, "convert", path(name), "ppm:" + path(name + ".ref.ppm")])
            write_ref(name, ".colours", np.array(Image.open(path(name + ".ref.ppm")).convert("RGB")))
        elif need(name, NETPBM + "/pcxtoppm"):
            netpbm_colours(name, "pcxtoppm")
    # The standard palette where the header's table is all black.
    if need("std_palette.pcx", NETPBM + "/pcxtoppm") and os.path.exists(path("bits1x4.pcx")):
        data = bytearray(open(path("bits1x4.pcx"), "rb").read())
        data[16:64] = bytes(48)
        open(path("std_palette.pcx"), "wb").write(data)
        netpbm_colours("std_palette.pcx", "pcxtoppm")


# ---- PNM

def pnm():
    tools = [NETPBM + "/" + t for t in ("pgmramp", "pnmdepth", "pamdepth", "pamtopnm", "pnmtoplainpnm", "pgmtopbm")]
    names = ("p5_255.pgm", "p5_15.pgm", "p5_1000.pgm", "p5_65535.pgm", "p2.pgm", "p2_65535.pgm", "p6_photo.ppm",
             "p6_gray.ppm", "p6_65535.ppm", "p3.ppm", "p4.pbm", "p1.pbm", "p5_wide.pgm")
    if not all(need(n, *tools) for n in names):
        return
    with open(path("p5_255.pgm"), "wb") as o:
        run([NETPBM + "/pgmramp", "-diagonal", "67", "19"], stdout=o)
    for name, depth in (("p5_15.pgm", "15"), ("p5_1000.pgm", "1000"), ("p5_65535.pgm", "65535")):
        pipe([NETPBM + "/pnmdepth", depth], path("p5_255.pgm"), path(name))
    pipe([NETPBM + "/pnmtoplainpnm"], path("p5_15.pgm"), path("p2.pgm"))
    pipe([NETPBM + "/pnmtoplainpnm"], path("p5_65535.pgm"), path("p2_65535.pgm"))
    Image.fromarray(photo(90, 70), "RGB").save(path("p6_photo.ppm"))
    g = ramp(25, 8).astype(np.uint8)
    Image.fromarray(np.dstack([g, g, g]), "RGB").save(path("p6_gray.ppm"))
    save_pnm(few(19, 6), path("few.src.ppm"))
    pipe([NETPBM + "/pnmdepth", "65535"], path("few.src.ppm"), path("p6_65535.ppm"))
    pipe([NETPBM + "/pnmtoplainpnm"], path("few.src.ppm"), path("p3.ppm"))
    pipe([NETPBM + "/pgmtopbm", "-threshold"], path("p5_255.pgm"), path("p4.pbm"))
    pipe([NETPBM + "/pnmtoplainpnm"], path("p4.pbm"), path("p1.pbm"))
    save_pnm(ramp(33000, 2).astype(np.uint8), path("p5_wide.pgm"))
    for name in names:
        if name.endswith(".pbm"):
            pillow_reference(name)
        else:
            pam_values(name)


# ---- Files no reader can take

def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def refusals():
    signature = b"\x89PNG\r\n\x1a\n"
    # A valid header for rows of 2^31 - 1 bytes: more than any reader should allocate.
    wide = chunk(b"IHDR", struct.pack(">IIBBBBB", 0x7FFFFFFF, 2, 8, 0, 0, 0, 0))
    open(path("too_wide.png"), "wb").write(signature + wide + chunk(b"IDAT", zlib.compress(bytes(8))) + chunk(b"IEND", b""))
    # 40000 rows announced, two given.
    tall = chunk(b"IHDR", struct.pack(">IIBBBBB", 3, 40000, 8, 0, 0, 0, 0))
    data = chunk(b"IDAT", zlib.compress(bytes(8)))
    open(path("cut_tall.png"), "wb").write(signature + tall + data + chunk(b"IEND", b""))
    open(path("maxval.pgm"), "wb").write(b"P5\n2 2\n70000\n" + bytes(8))


png_pillow()
refusals()
png_netpbm()
png_magick()
pcx()
pnm()
