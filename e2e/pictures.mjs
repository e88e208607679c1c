// Small picture files that end-to-end tests make themselves.
import zlib from "node:zlib";

export const u32be = (v) => [(v >>> 24) & 255, (v >>> 16) & 255, (v >>> 8) & 255, v & 255];

function crc32(bytes) {
  let c = ~0;
  for (const b of bytes) {
    c ^= b;
    for (let k = 0; k < 8; k++) c = (c >>> 1) ^ (0xedb88320 & -(c & 1));
  }
  return ~c >>> 0;
}

/** An 8-bit RGB PNG of w × h holding a gradient. */
export function png(w, h) {
  const raw = [];
  for (let y = 0; y < h; y++) {
    raw.push(0);
    for (let x = 0; x < w; x++) raw.push((x * 255) / w, (y * 255) / h, 128);
  }
  const chunk = (type, data) => {
    const body = [...Buffer.from(type, "latin1"), ...data];
    return [...u32be(data.length), ...body, ...u32be(crc32(body))];
  };
  return Buffer.from([137, 80, 78, 71, 13, 10, 26, 10, ...chunk("IHDR", [...u32be(w), ...u32be(h), 8, 2, 0, 0, 0]),
    ...chunk("IDAT", [...zlib.deflateSync(Buffer.from(raw))]), ...chunk("IEND", [])]);
}

/** A 24-bit bottom-up BMP file of w × h (rows padded to four bytes), as programs offer "image/bmp". */
export function bmp(w, h) {
  const stride = Math.ceil((w * 3) / 4) * 4;
  const out = Buffer.alloc(14 + 40 + stride * h);
  out.write("BM", 0, "latin1");
  out.writeUInt32LE(out.length, 2);
  out.writeUInt32LE(54, 10);
  out.writeUInt32LE(40, 14);
  out.writeInt32LE(w, 18);
  out.writeInt32LE(h, 22);
  out.writeUInt16LE(1, 26);
  out.writeUInt16LE(24, 28);
  for (let y = 0; y < h; y++) for (let x = 0; x < w; x++) out.set([200, (x * 255) / w, (y * 255) / h], 54 + y * stride + x * 3);
  return out;
}
