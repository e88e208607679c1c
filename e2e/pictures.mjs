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
