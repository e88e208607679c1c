import { describe, expect, it } from "vitest";
import { buildImagePdf } from "./pdf";

const latin1 = (b: Uint8Array) => Array.from(b, (c) => String.fromCharCode(c)).join("");
const jpeg = (n: number) => new Uint8Array(n).map((_, i) => (i * 7) & 0xff);

/** Reads the file back as a reader would: from startxref to the table, and every offset to its object. */
function parse(bytes: Uint8Array) {
  const text = latin1(bytes);
  const startxref = Number(/startxref\n(\d+)\n%%EOF\n$/.exec(text)![1]);
  expect(text.slice(startxref, startxref + 5)).toBe("xref\n");
  const [, first, count] = /^xref\n(\d+) (\d+)\n/.exec(text.slice(startxref))!;
  expect(first).toBe("0");
  const table = text.slice(startxref).split("\n").slice(2, 2 + Number(count));
  expect(table[0]).toBe("0000000000 65535 f ");
  const offsets = table.slice(1).map((row) => {
    expect(row).toMatch(/^\d{10} 00000 n $/);
    return Number(row.slice(0, 10));
  });
  offsets.forEach((at, i) => expect(text.slice(at).startsWith(`${i + 1} 0 obj\n`)).toBe(true));
  const size = Number(/trailer\n<< \/Size (\d+) \/Root 1 0 R >>/.exec(text)![1]);
  return { text, offsets, size };
}

describe("image PDF writer", () => {
  it("writes a one-page file a reader can walk: five objects, six table entries", () => {
    const bytes = buildImagePdf([{ data: jpeg(300), width: 1440, height: 900 }]);
    expect(Array.from(bytes.slice(0, 15))).toEqual([...new TextEncoder().encode("%PDF-1.4\n"), 37, 226, 227, 207, 211, 10]);
    const { text, offsets, size } = parse(bytes);
    expect(offsets).toHaveLength(5);
    expect(size).toBe(6);
    expect(text).toContain("/Count 1 /Kids [3 0 R]");
    expect(text).toContain("/MediaBox [0 0 1080 675]");
    const content = "q\n1080 0 0 675 0 0 cm\n/Im0 Do\nQ\n";
    expect(text).toContain(`<< /Length ${content.length} >>\nstream\n${content}endstream`);
    const image = text.indexOf("/Width 1440 /Height 900 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode /Length 300 >>\nstream\n");
    expect(image).toBeGreaterThan(0);
    const start = text.indexOf("stream\n", image) + 7;
    expect(Array.from(bytes.slice(start, start + 300))).toEqual(Array.from(jpeg(300)));
    expect(text.slice(start + 300, start + 310)).toBe("\nendstream");
  });

  it("numbers pages in threes and writes fractional points shortest", () => {
    const { text, offsets, size } = parse(
      buildImagePdf([
        { data: jpeg(10), width: 1001, height: 96 },
        { data: jpeg(20), width: 97, height: 1 },
      ]),
    );
    expect(offsets).toHaveLength(8);
    expect(size).toBe(9);
    expect(text).toContain("/Count 2 /Kids [3 0 R 6 0 R]");
    expect(text).toContain("/MediaBox [0 0 750.75 72] /Resources << /XObject << /Im0 5 0 R >> >> /Contents 4 0 R");
    expect(text).toContain("/MediaBox [0 0 72.75 0.75] /Resources << /XObject << /Im0 8 0 R >> >> /Contents 7 0 R");
  });

  it("refuses an empty page list", () => {
    expect(() => buildImagePdf([])).toThrow("PDF needs at least one page");
  });
});
