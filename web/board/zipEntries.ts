// Reads the entries of a board package the way the host's reader sees them: names with "\" read as "/", the
// first entry of a repeated name wins (archive order), and an entry that cannot be read as the archive records
// it is reported as damaged instead of failing the whole package. fflate's one-call unzip cannot do the last
// two (a later copy overwrites an earlier one, one bad stream fails everything, recorded CRCs are not shown),
// so the directory is walked here and fflate only inflates.

import { inflateSync } from "fflate";

import { normalizeEntryName } from "./entryNames";
import { crc32 } from "./hash";

/** An entry that did not read as recorded. */
export interface DamagedEntry {
  /** CRC-32 of the content as it was read; absent when the content could not be read at all. */
  contentCrc?: number;
  /** Why, in the reader's words. */
  reason: string;
  /** For an entry whose content could not be read: its data as stored, so a writer can carry it over as it is. */
  stored?: StoredEntry;
}

/** An entry's data as the archive stores it, with the fields that describe it. */
export interface StoredEntry {
  method: number;
  crc: number;
  /** The content's recorded size. */
  size: number;
  /** The stored (compressed) bytes. */
  data: Uint8Array;
}

export interface UnzippedEntries {
  /** Normalised name → content in archive order; null for an entry whose content could not be read. */
  entries: Map<string, Uint8Array | null>;
  damaged: Map<string, DamagedEntry>;
}

const SIG_EOCD = 0x06054b50;
const SIG_ZIP64_LOCATOR = 0x07064b50;
const SIG_ZIP64_EOCD = 0x06064b50;
const SIG_CENTRAL = 0x02014b50;
const SIG_LOCAL = 0x04034b50;
const U32_MAX = 0xffffffff;

class ZipFormatError extends Error {
  constructor(what: string) {
    super("invalid zip data: " + what);
    this.name = "ZipFormatError";
  }
}

interface CentralRecord {
  /** Where the record starts in the archive. */
  at: number;
  name: string;
  flags: number;
  method: number;
  crc: number;
  compressedSize: number;
  size: number;
  localOffset: number;
}

// Code points of CP437's upper half, the encoding of names written without the UTF-8 flag by old tools.
const CP437_HIGH =
  "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀" +
  "αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0";

const utf8 = new TextDecoder("utf-8", { fatal: true });

// Like the host's ZIP library: flagged names are UTF-8, unflagged ones are UTF-8 when they decode as such and
// CP437 otherwise.
function decodeName(raw: Uint8Array, flags: number): string {
  if (flags & 0x800) return new TextDecoder().decode(raw);
  try {
    return utf8.decode(raw);
  } catch {
    let out = "";
    for (const b of raw) out += b < 0x80 ? String.fromCharCode(b) : CP437_HIGH[b - 0x80];
    return out;
  }
}

function findEndRecord(view: DataView): number {
  const stop = Math.max(0, view.byteLength - 22 - 0xffff);
  for (let at = view.byteLength - 22; at >= stop; at--) {
    if (view.getUint32(at, true) === SIG_EOCD) return at;
  }
  throw new ZipFormatError("no end of central directory");
}

function u64(view: DataView, at: number): number {
  return view.getUint32(at, true) + view.getUint32(at + 4, true) * 0x100000000;
}

function readDirectory(bytes: Uint8Array): CentralRecord[] {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  if (view.byteLength < 22) throw new ZipFormatError("too short");
  const end = findEndRecord(view);
  let count = view.getUint16(end + 10, true);
  let offset = view.getUint32(end + 16, true);
  const locator = end - 20;
  if (locator >= 0 && view.getUint32(locator, true) === SIG_ZIP64_LOCATOR) {
    const at = u64(view, locator + 8);
    if (at + 56 > view.byteLength || view.getUint32(at, true) !== SIG_ZIP64_EOCD) {
      throw new ZipFormatError("bad ZIP64 end record");
    }
    count = u64(view, at + 32);
    offset = u64(view, at + 48);
  }
  const records: CentralRecord[] = [];
  let p = offset;
  for (let i = 0; i < count; i++) {
    if (p + 46 > view.byteLength || view.getUint32(p, true) !== SIG_CENTRAL) {
      throw new ZipFormatError(`bad directory entry ${i}`);
    }
    const flags = view.getUint16(p + 8, true);
    const nameLength = view.getUint16(p + 28, true);
    const extraLength = view.getUint16(p + 30, true);
    const commentLength = view.getUint16(p + 32, true);
    const next = p + 46 + nameLength + extraLength + commentLength;
    if (next > view.byteLength) throw new ZipFormatError(`bad directory entry ${i}`);
    const record: CentralRecord = {
      at: p,
      name: decodeName(bytes.subarray(p + 46, p + 46 + nameLength), flags),
      flags,
      method: view.getUint16(p + 10, true),
      crc: view.getUint32(p + 16, true),
      compressedSize: view.getUint32(p + 20, true),
      size: view.getUint32(p + 24, true),
      localOffset: view.getUint32(p + 42, true),
    };
    // ZIP64 extra field: the 64-bit values of the fields that hold 0xFFFFFFFF, in this order.
    for (let e = p + 46 + nameLength; e + 4 <= p + 46 + nameLength + extraLength; ) {
      const id = view.getUint16(e, true);
      const length = view.getUint16(e + 2, true);
      if (id === 0x0001) {
        let q = e + 4;
        for (const key of ["size", "compressedSize", "localOffset"] as const) {
          if (record[key] === U32_MAX && q + 8 <= e + 4 + length) {
            record[key] = u64(view, q);
            q += 8;
          }
        }
      }
      e += 4 + length;
    }
    records.push(record);
    p = next;
  }
  return records;
}

type EntryRead = { content: Uint8Array } | { failure: string; data?: Uint8Array };

/** Board writers store assets uncompressed; an entry recorded as expanding more than this is damaged or hostile,
 * and is not inflated (the inflater writes into a buffer of the recorded size). */
const MAX_EXPANSION = 100;
const EXPANSION_ALLOWANCE = 1024 * 1024;

function storedData(bytes: Uint8Array, r: CentralRecord): Uint8Array | string {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const at = r.localOffset;
  if (at + 30 > bytes.length || view.getUint32(at, true) !== SIG_LOCAL) return "bad local header";
  const start = at + 30 + view.getUint16(at + 26, true) + view.getUint16(at + 28, true);
  if (start + r.compressedSize > bytes.length) return "entry shorter than recorded";
  return bytes.subarray(start, start + r.compressedSize);
}

function readContent(bytes: Uint8Array, r: CentralRecord): EntryRead {
  const data = storedData(bytes, r);
  if (typeof data === "string") return { failure: data };
  // Encrypted data would lose its flag on the way through a writer: it is not offered for carrying over.
  if (r.flags & 1) return { failure: "encrypted entry" };
  if (r.method === 0) {
    return r.compressedSize === r.size ? { content: data.slice() } : { failure: "entry shorter than recorded" };
  }
  if (r.method !== 8) return { failure: `compression method ${r.method} not supported`, data };
  if (r.size > r.compressedSize * MAX_EXPANSION + EXPANSION_ALLOWANCE) {
    return { failure: `entry expands more than ${MAX_EXPANSION} times`, data };
  }
  try {
    const content = inflateSync(data, { out: new Uint8Array(r.size) });
    return content.length === r.size ? { content } : { failure: "entry shorter than recorded", data };
  } catch (err) {
    return { failure: err instanceof Error ? err.message : String(err), data };
  }
}

/**
 * Every entry of a ZIP (or those whose normalised name passes `filter`), first copy of a name only, folder
 * entries dropped. Throws when the archive's directory cannot be read, and when an entry is recorded larger than
 * `sizeLimit` gives for its name.
 */
export function unzipEntries(
  bytes: Uint8Array,
  filter?: (name: string) => boolean,
  sizeLimit: (name: string) => number = () => Infinity,
): UnzippedEntries {
  const entries = new Map<string, Uint8Array | null>();
  const damaged = new Map<string, DamagedEntry>();
  const seen = new Set<string>();
  for (const record of readDirectory(bytes)) {
    const name = normalizeEntryName(record.name);
    if (name.endsWith("/") || seen.has(name)) continue;
    seen.add(name);
    if (filter && !filter(name)) continue;
    const limit = sizeLimit(name);
    if (record.size > limit) throw new Error(`${name} in Nookpane package is larger than ${limit} bytes`);
    const read = readContent(bytes, record);
    if ("failure" in read) {
      const stored = read.data && { method: record.method, crc: record.crc, size: record.size, data: read.data.slice() };
      damaged.set(name, stored ? { reason: read.failure, stored } : { reason: read.failure });
      entries.set(name, null);
      continue;
    }
    const crc = crc32(read.content);
    if (crc !== record.crc) damaged.set(name, { contentCrc: crc, reason: "Invalid checksum" });
    entries.set(name, read.content);
  }
  return { entries, damaged };
}

/**
 * Turns entries that a ZIP writer wrote stored, holding the stored bytes of damaged entries, back into those
 * entries as they were: their method, recorded CRC and size (in place). `stored` is by entry name.
 */
export function restoreStoredEntries(zip: Uint8Array, stored: ReadonlyMap<string, StoredEntry>): void {
  if (stored.size === 0) return;
  const view = new DataView(zip.buffer, zip.byteOffset, zip.byteLength);
  for (const record of readDirectory(zip)) {
    const entry = stored.get(record.name);
    if (!entry) continue;
    for (const [at, method, crc, size] of [
      [record.at, 10, 16, 24],
      [record.localOffset, 8, 14, 22],
    ]) {
      view.setUint16(at + method, entry.method, true);
      view.setUint32(at + crc, entry.crc, true);
      view.setUint32(at + size, entry.size, true);
    }
  }
}
