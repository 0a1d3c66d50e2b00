#!/usr/bin/env python3
"""PDFs that cost a renderer gigabytes or minutes, for measuring "Load PDF page...".

    tools/make-hostile-pdfs.py <folder>

writes into <folder>:
  huge-page.pdf     one 5000 x 5000 point page (69 inches a side), a few hundred bytes
  a3-chart.pdf      an ordinary A3 page with a little drawing (for 1200 dpi)
  page-200in.pdf    a 14400 point page, the largest a PDF page may be (200 inches)
  deep-nesting.pdf  200 000 nested q, then as many Q
  many-ops.pdf      a compressed content stream of 42 million operations
  form-bomb.pdf     nine forms, each drawing the one below 16 times (16^9 fills)
"""
import os
import sys
import zlib


def pdf(objects, page_size):
    """A PDF of one page whose content is objects[0]; objects[1:] are further objects (bytes)
    numbered from 5, which the page's resources may name."""
    w, h = page_size
    content = objects[0]
    extra = objects[1:]
    body = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %d %d] /Contents 4 0 R /Resources %s >>"
        % (w, h, resources(len(extra))),
        content,
    ] + extra
    out = bytearray(b"%PDF-1.5\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for n, obj in enumerate(body, start=1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % n + obj + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(body) + 1)
    for o in offsets:
        out += b"%010d 00000 n \n" % o
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(body) + 1, xref)
    return bytes(out)


def resources(forms):
    if not forms:
        return b"<< >>"
    names = b" ".join(b"/F%d %d 0 R" % (i, 5 + i) for i in range(forms))
    return b"<< /XObject << " + names + b" >> >>"


def stream(data, compress=False, extra=b""):
    if compress:
        data = zlib.compress(data, 9)
        extra += b" /Filter /FlateDecode"
    return b"<< /Length %d%s >>\nstream\n" % (len(data), extra) + data + b"\nendstream"


def form_bomb(depth=9, copies=16):
    # Form 0 fills a small square; form k draws form k-1 `copies` times. The page draws the top one.
    forms = [stream(b"0 0 1 1 re f", extra=b" /Type /XObject /Subtype /Form /BBox [0 0 100 100]")]
    for k in range(1, depth):
        body = b"/F%d Do " % (k - 1) * copies
        forms.append(
            stream(
                body,
                extra=b" /Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources << /XObject << /F%d %d 0 R >> >>"
                % (k - 1, 5 + k - 1),
            )
        )
    return pdf([stream(b"/F%d Do" % (depth - 1))] + forms, (612, 792))


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    os.makedirs(folder, exist_ok=True)
    files = {
        "huge-page.pdf": pdf([stream(b"0 0 1 rg 100 100 4800 4800 re f")], (5000, 5000)),
        "a3-chart.pdf": pdf(
            [stream(b"0.5 w 72 72 m 770 1100 l S 1 0 0 rg 100 100 600 900 re S BT /F1 24 Tf ET")], (842, 1191)
        ),
        "page-200in.pdf": pdf([stream(b"0 0 0 rg 0 0 7200 7200 re f")], (14400, 14400)),
        "deep-nesting.pdf": pdf([stream(b"q " * 200000 + b"0 0 10 10 re f " + b"Q " * 200000)], (612, 792)),
        "many-ops.pdf": pdf([stream(b"1 1 1 1 re f\n" * 21_000_000, compress=True)], (612, 792)),
        "form-bomb.pdf": form_bomb(),
    }
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
        print(f"{name}: {len(data)} bytes")


if __name__ == "__main__":
    main()
