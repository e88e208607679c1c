// Sizes read from image headers (so large pictures can be scaled while decoding) and the TGA reader.

export interface Size {
  width: number;
  height: number;
}

/** The longest side of a static texture. */
export const TEXTURE_CAP = 4096;

/** Texture bytes of the whole cache; no single picture may need more to decode. */
export const TEXTURE_BUDGET_BYTES = 536_870_912;

export function pngHeaderSize(b: Uint8Array): Size | null {
  if (b.length < 24 || b[0] !== 137 || b[1] !== 80 || b[2] !== 78 || b[3] !== 71) return null;
  const v = new DataView(b.buffer, b.byteOffset, b.byteLength);
  return { width: v.getUint32(16), height: v.getUint32(20) };
}

export function gifHeaderSize(b: Uint8Array): Size | null {
  if (b.length < 10 || b[0] !== 0x47 || b[1] !== 0x49 || b[2] !== 0x46) return null;
  return { width: b[6] | (b[7] << 8), height: b[8] | (b[9] << 8) };
}

export function jpegHeaderSize(b: Uint8Array): Size | null {
  if (b.length < 2 || b[0] !== 0xff || b[1] !== 0xd8) return null;
  let i = 2;
  while (i + 9 <= b.length) {
    if (b[i] !== 0xff) {
      i++;
      continue;
    }
    const marker = b[i + 1];
    if (marker === 0xd8 || marker === 0x01) {
      i += 2;
      continue;
    }
    if (marker === 0xd9 || marker === 0xda) return null;
    const len = (b[i + 2] << 8) | b[i + 3];
    if (len < 2 || i + 2 + len > b.length) return null;
    if (marker === 0xc0 || marker === 0xc1 || marker === 0xc2) {
      const height = (b[i + 5] << 8) | b[i + 6];
      const width = (b[i + 7] << 8) | b[i + 8];
      return width > 0 && height > 0 ? { width, height } : null;
    }
    i += 2 + len;
  }
  return null;
}

export function headerSize(b: Uint8Array): Size | null {
  return pngHeaderSize(b) ?? gifHeaderSize(b) ?? jpegHeaderSize(b);
}

/** Each side × cap / longest side, rounded, at least 1; the size itself when it is within the cap. */
export function cappedSize(size: Size, cap = TEXTURE_CAP): Size {
  const longest = Math.max(size.width, size.height);
  if (longest <= cap) return size;
  return {
    width: Math.max(1, Math.round((size.width * cap) / longest)),
    height: Math.max(1, Math.round((size.height * cap) / longest)),
  };
}

export interface RgbaPicture extends Size {
  rgba: Uint8ClampedArray<ArrayBuffer>;
}

/** Uncompressed (type 2) and run-length (type 10) true-colour TGA, 24 or 32 bits. */
export function readTga(b: Uint8Array): RgbaPicture {
  if (b.length < 18) throw new Error("TGA too small");
  const idLength = b[0], mapType = b[1], type = b[2];
  const width = b[12] | (b[13] << 8), height = b[14] | (b[15] << 8);
  const depth = b[16], descriptor = b[17];
  if (mapType !== 0) throw new Error("TGA color-mapped not supported");
  if (depth !== 24 && depth !== 32) throw new Error("TGA depth not supported");
  if (type !== 2 && type !== 10) throw new Error("TGA type not supported");
  const bpp = depth / 8;
  const count = width * height;
  if (count * 4 > TEXTURE_BUDGET_BYTES) throw new Error("image too large");
  const stored = new Uint8Array(count * 4);
  let at = 18 + idLength;
  const byte = () => (at < b.length ? b[at++] : (at++, 0));
  const readPixel = (out: number) => {
    const blue = byte(), green = byte(), red = byte();
    stored[out] = red;
    stored[out + 1] = green;
    stored[out + 2] = blue;
    stored[out + 3] = bpp === 4 ? byte() : 255;
  };
  if (type === 2) {
    for (let p = 0; p < count; p++) readPixel(p * 4);
  } else {
    let p = 0;
    while (p < count) {
      const head = byte();
      const n = (head & 0x7f) + 1;
      if (head & 0x80) {
        const px = new Uint8Array(4);
        const blue = byte(), green = byte(), red = byte();
        px.set([red, green, blue, bpp === 4 ? byte() : 255]);
        for (let k = 0; k < n && p < count; k++, p++) stored.set(px, p * 4);
      } else {
        for (let k = 0; k < n; k++, p++) {
          if (p < count) readPixel(p * 4);
          else for (let s = 0; s < bpp; s++) byte();
        }
      }
    }
  }
  const topFirst = (descriptor & 0x20) !== 0;
  const rgba = new Uint8ClampedArray(count * 4);
  const row = width * 4;
  for (let y = 0; y < height; y++) {
    const src = (topFirst ? y : height - 1 - y) * row;
    rgba.set(stored.subarray(src, src + row), y * row);
  }
  return { width, height, rgba };
}
