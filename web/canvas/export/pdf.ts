// A minimal PDF 1.4 file: one page per JPEG picture, the picture filling its page, the JPEG bytes as they are.

export interface PdfPage {
  /** JPEG bytes. */
  data: Uint8Array;
  /** Pixels. */
  width: number;
  height: number;
}

/** Points for pixels at 96 per inch, to two decimals, shortest form without exponent. */
function points(px: number): string {
  const v = Math.round(((px * 72) / 96) * 100) / 100;
  return v.toFixed(2).replace(/\.?0+$/, "");
}

export function buildImagePdf(pages: readonly PdfPage[]): Uint8Array {
  if (pages.length === 0) throw new Error("PDF needs at least one page");
  const enc = new TextEncoder();
  const chunks: Uint8Array[] = [];
  let length = 0;
  const put = (part: string | Uint8Array) => {
    const bytes = typeof part === "string" ? enc.encode(part) : part;
    chunks.push(bytes);
    length += bytes.length;
  };
  const offsets: number[] = [];
  const object = (body: () => void) => {
    offsets.push(length);
    put(`${offsets.length} 0 obj\n`);
    body();
    put("\nendobj\n");
  };

  put("%PDF-1.4\n");
  put(new Uint8Array([37, 226, 227, 207, 211, 10]));
  const kids = pages.map((_, i) => `${3 + 3 * i} 0 R`).join(" ");
  object(() => put("<< /Type /Catalog /Pages 2 0 R >>"));
  object(() => put(`<< /Type /Pages /Count ${pages.length} /Kids [${kids}] >>`));
  pages.forEach((page, i) => {
    const W = points(page.width);
    const H = points(page.height);
    const content = `q\n${W} 0 0 ${H} 0 0 cm\n/Im0 Do\nQ\n`;
    object(() =>
      put(`<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ${W} ${H}] /Resources << /XObject << /Im0 ${5 + 3 * i} 0 R >> >> /Contents ${4 + 3 * i} 0 R >>`),
    );
    object(() => put(`<< /Length ${enc.encode(content).length} >>\nstream\n${content}endstream`));
    object(() => {
      put(`<< /Type /XObject /Subtype /Image /Width ${page.width} /Height ${page.height} /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode /Length ${page.data.length} >>\nstream\n`);
      put(page.data);
      put("\nendstream");
    });
  });

  const xref = length;
  put(`xref\n0 ${offsets.length + 1}\n0000000000 65535 f \n`);
  for (const offset of offsets) put(`${String(offset).padStart(10, "0")} 00000 n \n`);
  put(`trailer\n<< /Size ${offsets.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`);

  const out = new Uint8Array(length);
  let at = 0;
  for (const c of chunks) {
    out.set(c, at);
    at += c.length;
  }
  return out;
}
