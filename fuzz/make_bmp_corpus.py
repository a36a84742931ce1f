#!/usr/bin/env python3
"""Writes the seed corpus of the bmp_reader fuzz target: small valid BMP files
and DIB blocks of every kind the readers accept (the plain rows our own copy
reads, and the palettes, RLE, bit fields, 16 bits, V4/V5 and OS/2 headers
and top-down rows that go through stb_image), and some broken ones."""
import os
import struct
import sys

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "bmp_reader")


def info(w, h, bits, compression=0, clr_used=0, ppm=2834, size=40):
    stride = (3 * abs(w) + 3) & ~3 if bits == 24 else 4 * abs(w)
    image = (stride * abs(h)) & 0xFFFFFFFF
    return struct.pack("<IiiHHIIiiII", size, w, h, 1, bits, compression, image, ppm, ppm, clr_used, 0)


def rows(w, h, bits):
    stride = (3 * w + 3) & ~3 if bits == 24 else 4 * w
    out = bytearray()
    for i in range(abs(h)):
        row = bytearray()
        for x in range(w):
            px = [(i * 40 + x * 7) & 255, (x * 50) & 255, (i * 90) & 255]
            if bits == 32:
                px.append(0x80 | i)
            row += bytes(px)
        row += bytes(stride - len(row))
        out += row
    return bytes(out)


def bmp(header, extra, pixels, off=None):
    off = 14 + len(header) + len(extra) if off is None else off
    return struct.pack("<HIHHI", 19778, 14 + len(header) + len(extra) + len(pixels), 0, 0, off) + header + extra + pixels


def info_sized(size, w, h, bits, compression=0, clr_used=0, masks=None):
    """An info header of any Windows size (40, 52, 56, 108, 124); masks go
    into the header where it has room for them."""
    head = struct.pack("<IiiHHIIiiII", size, w, h, 1, bits, compression, 0, 2834, 2834, clr_used, 0)
    if size > 40:
        m = list(masks or (0, 0, 0, 0)) + [0] * 4
        head += struct.pack("<IIII", *m[:4])[: size - 40]
    return head + bytes(size - len(head))


def os2_v1(w, h, bits):
    return struct.pack("<IHHHH", 12, w, h, 1, bits)


def os2_v2(size, w, h, bits, compression=0):
    head = struct.pack("<IiiHH", size, w, h, 1, bits)
    if size > 16:
        head += struct.pack("<IIiiII", compression, 0, 2834, 2834, 0, 0)
    return head + bytes(size - len(head))


def packed_rows(w, h, bits):
    """Rows of any depth padded to four bytes; pixel values cycle over what
    the depth holds."""
    stride = ((w * bits + 31) // 32) * 4
    out = bytearray()
    for y in range(abs(h)):
        row = bytearray(stride)
        for x in range(w):
            v = (x * 3 + y * 5 + 1) & ((1 << bits) - 1) if bits < 32 else 0x80000000 | (x * 0x10305 + y * 0x7070)
            bit = x * bits
            if bits < 8:
                row[bit // 8] |= v << (8 - bits - bit % 8)
            else:
                row[bit // 8 : bit // 8 + bits // 8] = v.to_bytes(bits // 8, "little")
        out += row
    return bytes(out)


def palette(n, entry=4):
    return b"".join(bytes([(i * 37) & 255, (i * 91) & 255, (i * 13 + 40) & 255] + [0] * (entry - 3)) for i in range(n))


# RLE8 of a 6 x 4 picture: a run, a literal run (padded), a skip, the end of
# a line and the end of the picture.
RLE8 = bytes([3, 7, 0, 3, 1, 2, 3, 0, 0, 0, 0, 2, 1, 1, 4, 9, 0, 0, 6, 5, 0, 1])
RLE4 = bytes([4, 0x12, 0, 3, 0x34, 0x50, 0, 0, 0, 2, 1, 1, 3, 0xAB, 0, 0, 6, 0x77, 0, 1])

MASKS = struct.pack("<III", 0x00FF0000, 0x0000FF00, 0x000000FF)
SWAPPED = struct.pack("<III", 0x000000FF, 0x0000FF00, 0x00FF0000)

SEEDS = {
    # valid files
    "file_24_bottom_up.bmp": bmp(info(3, 2, 24), b"", rows(3, 2, 24)),
    "file_24_top_down.bmp": bmp(info(5, -3, 24), b"", rows(5, 3, 24)),
    "file_32_bottom_up.bmp": bmp(info(2, 3, 32), b"", rows(2, 3, 32)),
    "file_32_top_down.bmp": bmp(info(4, -2, 32), b"", rows(4, 2, 32)),
    "file_32_bitfields.bmp": bmp(info(2, 2, 32, 3, 3), MASKS, rows(2, 2, 32)),
    "file_24_gap_before_pixels.bmp": bmp(info(1, 1, 24), b"\xee" * 10, rows(1, 1, 24)),
    # valid DIB blocks
    "dib_24.dib": info(3, 3, 24) + rows(3, 3, 24),
    "dib_32_top_down.dib": info(2, -2, 32) + rows(2, 2, 32),
    "dib_32_bitfields.dib": info(2, 1, 32, 3, 0) + MASKS + rows(2, 1, 32),
    "dib_24_colour_table.dib": info(2, 2, 24, 0, 2) + b"\x10\x20\x30\x00" * 2 + rows(2, 2, 24),
    # kinds stb_image reads after our checks
    "stb_1_bit_palette.bmp": bmp(info(9, 3, 1), palette(2), packed_rows(9, 3, 1)),
    "stb_4_bit_palette.bmp": bmp(info(5, 3, 4), palette(16), packed_rows(5, 3, 4)),
    "stb_4_bit_short_palette.bmp": bmp(info(5, 2, 4, 0, 6), palette(6), packed_rows(5, 2, 4)),
    "stb_8_bit_palette.bmp": bmp(info(3, 3, 8, 0, 256), palette(256), packed_rows(3, 3, 8)),
    "stb_8_bit_top_down.bmp": bmp(info(4, -3, 8, 0, 16), palette(16), packed_rows(4, 3, 8)),
    "stb_rle8.bmp": bmp(info(6, 4, 8, 1, 8), palette(8), RLE8),
    "stb_rle4.bmp": bmp(info(6, 4, 4, 2, 16), palette(16), RLE4),
    "stb_16_bit_555.bmp": bmp(info(3, 2, 16), b"", packed_rows(3, 2, 16)),
    "stb_16_bit_565_bitfields.bmp": bmp(info(3, -2, 16, 3), struct.pack("<III", 0xF800, 0x07E0, 0x001F),
                                        packed_rows(3, 2, 16)),
    "stb_32_bit_alpha_bitfields.bmp": bmp(info(2, 2, 32, 6),
                                          struct.pack("<IIII", 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000),
                                          packed_rows(2, 2, 32)),
    "stb_v3_52_24_bit.bmp": bmp(info_sized(52, 3, 2, 24), b"", rows(3, 2, 24)),
    "stb_v3_56_32_bit_bitfields.bmp": bmp(info_sized(56, 2, 2, 32, 3, masks=(0xFF0000, 0xFF00, 0xFF, 0xFF000000)),
                                          b"", packed_rows(2, 2, 32)),
    "stb_v4_32_bit_alpha.bmp": bmp(info_sized(108, 3, -2, 32, 3, masks=(0xFF0000, 0xFF00, 0xFF, 0xFF000000)),
                                   b"", packed_rows(3, 2, 32)),
    "stb_v4_8_bit_palette.bmp": bmp(info_sized(108, 3, 3, 8, 0, 4), palette(4), packed_rows(3, 3, 8)),
    "stb_v5_24_bit.bmp": bmp(info_sized(124, 2, 3, 24), b"", rows(2, 3, 24)),
    "stb_v5_32_bit_no_alpha.bmp": bmp(info_sized(124, 2, 2, 32), b"", rows(2, 2, 32)),
    "stb_os2_v1_8_bit.bmp": bmp(os2_v1(3, 2, 8), palette(256, 3), packed_rows(3, 2, 8)),
    "stb_os2_v1_24_bit.bmp": bmp(os2_v1(2, 2, 24), b"", rows(2, 2, 24)),
    "stb_os2_v2_16_header_24_bit.bmp": bmp(os2_v2(16, 2, 2, 24), b"", rows(2, 2, 24)),
    "stb_os2_v2_64_header_4_bit.bmp": bmp(os2_v2(64, 5, 2, 4), palette(16), packed_rows(5, 2, 4)),
    # broken ones
    "broken_rle8_past_end.bmp": bmp(info(6, 4, 8, 1, 8), palette(8), RLE8[:9]),
    "stb_rle4_skip_past_the_picture.bmp": bmp(info(2, 2, 4, 2, 16), palette(16),
                                              bytes([0, 2, 200, 200, 4, 0x11, 0, 1])),
    "broken_jpeg_in_bmp.bmp": bmp(info(2, 2, 24, 4), b"", b"\xff\xd8\xff\xd9"),
    "broken_os2_huffman.bmp": bmp(os2_v2(64, 2, 2, 1, 3), palette(2), b"\0" * 8),
    "broken_mask_too_wide.bmp": bmp(info(2, 2, 16, 3), struct.pack("<III", 0xFFF0, 0x000F, 0x0000), b"\0" * 8),
    "broken_palette_past_end.bmp": bmp(info(2, 2, 8, 0, 256), palette(10), b""),
    "broken_16_bit_rows_missing.bmp": bmp(info(3, 5, 16), b"", packed_rows(3, 2, 16)),
    "broken_truncated_row.bmp": bmp(info(3, 2, 24), b"", rows(3, 2, 24))[:-5],
    "broken_8_bit.bmp": bmp(info(2, 2, 8), b"\x00" * 1024, b"\x00" * 8),
    "broken_rle.bmp": bmp(info(2, 2, 24, 1), b"", rows(2, 2, 24)),
    "broken_huge_size.bmp": bmp(info(10000, 10000, 32), b"", rows(1, 1, 32)),
    "broken_too_large.bmp": bmp(info(10001, 1, 24), b"", rows(1, 1, 24)),
    "broken_negative_width.bmp": bmp(info(-3, 2, 24), b"", rows(3, 2, 24)),
    "broken_most_negative_height.dib": info(1, -2147483648, 32) + rows(1, 1, 32),
    "broken_offset_past_end.bmp": bmp(info(1, 1, 32), b"", rows(1, 1, 32), off=0xFFFFFFF0),
    "broken_bad_masks.bmp": bmp(info(2, 2, 32, 3, 3), SWAPPED, rows(2, 2, 32)),
    "broken_header_108.bmp": bmp(info(2, 2, 32, size=108), b"\x00" * 68, rows(2, 2, 32)),
    "broken_colour_table_past_end.dib": info(1, 1, 24, 0, 0xFFFFFFFF) + rows(1, 1, 24),
}


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)
    print(f"wrote {len(SEEDS)} seeds to {OUT}", file=sys.stderr)


if __name__ == "__main__":
    main()
