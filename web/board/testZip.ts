// Test-only ZIP writer for packages no sound writer makes: repeated names, "\" separators, a recorded CRC that
// does not match, a stream that does not inflate. Used to build the shared fixtures in testdata/board.

import { deflateSync } from "fflate";

import { crc32 } from "./hash";

export interface RawEntry {
  name: string;
  /** The content as text, or as hexadecimal digits with `hex`. */
  text?: string;
  hex?: string;
  /** "deflate" compresses the content; "garbage" stores bytes that are no Deflate stream under method 8. */
  method?: "store" | "deflate" | "garbage";
  /** Recorded in place of the content's real CRC-32. */
  crc?: number;
}

function contentOf(e: RawEntry): Uint8Array {
  if (e.hex !== undefined) return Uint8Array.from(e.hex.match(/../g) ?? [], (h) => parseInt(h, 16));
  return new TextEncoder().encode(e.text ?? "");
}

export function buildRawZip(entries: RawEntry[]): Uint8Array {
  const parts: Uint8Array[] = [];
  const central: Uint8Array[] = [];
  let offset = 0;
  for (const e of entries) {
    const content = contentOf(e);
    const method = e.method ?? "store";
    const data =
      method === "deflate" ? deflateSync(content) : method === "garbage" ? new Uint8Array([0xff, 0xff, 0xff, 0xff]) : content;
    const name = new TextEncoder().encode(e.name);
    const crc = e.crc ?? crc32(content);
    const fields = (head: DataView, at: number) => {
      head.setUint16(at, 20, true); // version needed
      head.setUint16(at + 2, 0x800, true); // UTF-8 names
      head.setUint16(at + 4, method === "store" ? 0 : 8, true);
      head.setUint16(at + 6, 0, true);
      head.setUint16(at + 8, 0x21, true); // 1980-01-01
      head.setUint32(at + 10, crc, true);
      head.setUint32(at + 14, data.length, true);
      head.setUint32(at + 18, content.length, true);
      head.setUint16(at + 22, name.length, true);
      head.setUint16(at + 24, 0, true);
    };
    const local = new Uint8Array(30 + name.length);
    const lv = new DataView(local.buffer);
    lv.setUint32(0, 0x04034b50, true);
    fields(lv, 4);
    local.set(name, 30);
    const dir = new Uint8Array(46 + name.length);
    const dv = new DataView(dir.buffer);
    dv.setUint32(0, 0x02014b50, true);
    dv.setUint16(4, 20, true); // made by
    fields(dv, 6);
    dv.setUint32(42, offset, true);
    dir.set(name, 46);
    parts.push(local, data);
    central.push(dir);
    offset += local.length + data.length;
  }
  const dirSize = central.reduce((n, c) => n + c.length, 0);
  const end = new Uint8Array(22);
  const ev = new DataView(end.buffer);
  ev.setUint32(0, 0x06054b50, true);
  ev.setUint16(8, entries.length, true);
  ev.setUint16(10, entries.length, true);
  ev.setUint32(12, dirSize, true);
  ev.setUint32(16, offset, true);
  const out = new Uint8Array(offset + dirSize + 22);
  let p = 0;
  for (const chunk of [...parts, ...central, end]) {
    out.set(chunk, p);
    p += chunk.length;
  }
  return out;
}
