// SHA-256, canonical JSON and the code-point order that the host uses too. Synchronous on purpose:
// dirty tracking hashes on every editor change and cannot await.

import type { IHasher } from "hash-wasm";

const K = new Uint32Array([
  0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5, 0xd807aa98,
  0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786,
  0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8,
  0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13,
  0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819,
  0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a,
  0x5b9cca4f, 0x682e6ff3, 0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7,
  0xc67178f2,
]);

function compress(state: Uint32Array, w: Uint32Array, data: Uint8Array, offset: number): void {
  for (let i = 0; i < 16; i++) {
    const j = offset + i * 4;
    w[i] = (data[j] << 24) | (data[j + 1] << 16) | (data[j + 2] << 8) | data[j + 3];
  }
  for (let i = 16; i < 64; i++) {
    const a = w[i - 15];
    const b = w[i - 2];
    const s0 = ((a >>> 7) | (a << 25)) ^ ((a >>> 18) | (a << 14)) ^ (a >>> 3);
    const s1 = ((b >>> 17) | (b << 15)) ^ ((b >>> 19) | (b << 13)) ^ (b >>> 10);
    w[i] = (w[i - 16] + s0 + w[i - 7] + s1) | 0;
  }
  let a = state[0], b = state[1], c = state[2], d = state[3];
  let e = state[4], f = state[5], g = state[6], h = state[7];
  for (let i = 0; i < 64; i++) {
    const S1 = ((e >>> 6) | (e << 26)) ^ ((e >>> 11) | (e << 21)) ^ ((e >>> 25) | (e << 7));
    const ch = (e & f) ^ (~e & g);
    const t1 = (h + S1 + ch + K[i] + w[i]) | 0;
    const S0 = ((a >>> 2) | (a << 30)) ^ ((a >>> 13) | (a << 19)) ^ ((a >>> 22) | (a << 10));
    const maj = (a & b) ^ (a & c) ^ (b & c);
    const t2 = (S0 + maj) | 0;
    h = g;
    g = f;
    f = e;
    e = (d + t1) | 0;
    d = c;
    c = b;
    b = a;
    a = (t1 + t2) | 0;
  }
  state[0] = (state[0] + a) | 0;
  state[1] = (state[1] + b) | 0;
  state[2] = (state[2] + c) | 0;
  state[3] = (state[3] + d) | 0;
  state[4] = (state[4] + e) | 0;
  state[5] = (state[5] + f) | 0;
  state[6] = (state[6] + g) | 0;
  state[7] = (state[7] + h) | 0;
}

function sha256Portable(data: Uint8Array): string {
  let hex = "";
  for (const word of sha256State(data)) hex += word.toString(16).padStart(8, "0");
  return hex;
}

// Reused by every hash: a digest walk hashes each node of a board.
const schedule = new Uint32Array(64);
const tail = new Uint8Array(128);

function sha256State(data: Uint8Array, start = 0, end = data.length, state = new Uint32Array(8)): Uint32Array {
  state.set(INITIAL_STATE);
  const length = end - start;
  const full = start + length - (length % 64);
  for (let off = start; off < full; off += 64) compress(state, schedule, data, off);
  const restLen = end - full;
  const tailLen = restLen < 56 ? 64 : 128;
  tail.fill(0);
  for (let i = 0; i < restLen; i++) tail[i] = data[full + i];
  tail[restLen] = 0x80;
  const high = Math.floor(length / 0x20000000);
  const low = (length * 8) >>> 0;
  for (let i = 0; i < 4; i++) {
    tail[tailLen - 8 + i] = (high >>> (24 - 8 * i)) & 0xff;
    tail[tailLen - 4 + i] = (low >>> (24 - 8 * i)) & 0xff;
  }
  for (let off = 0; off < tailLen; off += 64) compress(state, schedule, tail, off);
  return state;
}

const INITIAL_STATE = new Uint32Array([0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19]);
/** Reused by `sha256Head128OfRange`, which makes nothing but the digest it answers. */
const rangeState = new Uint32Array(8);

/**
 * `sha256Head128OfBytes` of `data[start, end)`, hashed in place by the script. The WebAssembly hasher is faster, but
 * the views it takes its input through and hands its digest back in left some 800 bytes of garbage per call in the
 * page's engine: 16 MB for the digests of a 20,000-node board's nodes, kept resident until its next collection.
 */
export function sha256Head128OfRange(data: Uint8Array, start: number, end: number): [number, number, number, number] {
  const state = sha256State(data, start, end, rangeState);
  return [state[0], state[1], state[2], state[3]];
}

// The WebAssembly hasher is several times faster on large assets; once loaded it is used synchronously.
let fastHasher: IHasher | null = null;
let fastHasherLoading: Promise<void> | null = null;

/** Loads the WebAssembly SHA-256 so later hashing of large assets is fast; hashing works without it. */
export function preloadFastSha256(): Promise<void> {
  fastHasherLoading ??= import("hash-wasm")
    .then(({ createSHA256 }) => createSHA256())
    .then(
      (hasher) => {
        fastHasher = hasher;
      },
      () => undefined,
    );
  return fastHasherLoading;
}

const utf8 = new TextEncoder();
const byteHashCache = new WeakMap<Uint8Array, string>();

/** Lower-case hex SHA-256 of the UTF-8 of a text, or of bytes (cached per byte array). */
export function sha256Hex(input: string | Uint8Array): string {
  if (typeof input === "string") return digest(utf8.encode(input));
  const cached = byteHashCache.get(input);
  if (cached !== undefined) return cached;
  const hex = digest(input);
  byteHashCache.set(input, hex);
  return hex;
}

function digest(bytes: Uint8Array): string {
  // The first large hash starts loading the fast hasher for the ones after it. Once loaded it is faster for small
  // inputs too (a board's nodes are digested one by one).
  if (!fastHasher && bytes.length >= 4096) void preloadFastSha256();
  if (fastHasher) {
    fastHasher.init();
    fastHasher.update(bytes);
    return fastHasher.digest("hex");
  }
  return sha256Portable(bytes);
}

/** Bytes given in parts, put together in one buffer. */
export function joinedBytes(parts: readonly Uint8Array[]): Uint8Array {
  const whole = new Uint8Array(parts.reduce((n, part) => n + part.length, 0));
  let at = 0;
  for (const part of parts) {
    whole.set(part, at);
    at += part.length;
  }
  return whole;
}

/** Lower-case hex SHA-256 of bytes given in parts, without putting them together when the fast hasher is loaded. */
export function sha256HexOfParts(parts: readonly Uint8Array[]): string {
  if (!fastHasher) return digest(joinedBytes(parts));
  fastHasher.init();
  for (const part of parts) fastHasher.update(part);
  return fastHasher.digest("hex");
}

/** Where short texts are encoded for hashing, grown as needed: a large board's digest walk hashes every node. */
let scratch = new Uint8Array(4096);

/** The first 128 bits of the SHA-256 of the UTF-8 of a text, as four unsigned 32-bit words (big-endian). */
export function sha256Head128(text: string): [number, number, number, number] {
  if (scratch.length < text.length * 3) scratch = new Uint8Array(text.length * 3);
  return sha256Head128OfBytes(scratch.subarray(0, utf8.encodeInto(text, scratch).written));
}

/** `sha256Head128` of bytes. */
export function sha256Head128OfBytes(bytes: Uint8Array): [number, number, number, number] {
  if (bytes.length >= 4096 && !fastHasher) void preloadFastSha256();
  if (!fastHasher) {
    const state = sha256State(bytes);
    return [state[0], state[1], state[2], state[3]];
  }
  fastHasher.init();
  fastHasher.update(bytes);
  const out = fastHasher.digest("binary");
  const word = (i: number) => ((out[i] << 24) | (out[i + 1] << 16) | (out[i + 2] << 8) | out[i + 3]) >>> 0;
  return [word(0), word(4), word(8), word(12)];
}

/** Orders texts by Unicode code point (the byte order of their UTF-8), the order the host sorts asset ids in. */
export function compareCodePoints(a: string, b: string): number {
  const n = Math.min(a.length, b.length);
  for (let i = 0; i < n; i++) {
    const x = a.charCodeAt(i);
    const y = b.charCodeAt(i);
    if (x === y) continue;
    // Only surrogates (0xD800-0xDFFF) sort differently by code unit than by code point: they stand for
    // code points above 0xFFFF, so they rank above every other unit from 0xE000 on.
    const xs = x >= 0xd800 && x <= 0xdfff;
    const ys = y >= 0xd800 && y <= 0xdfff;
    if (xs !== ys) return xs ? 1 : -1;
    return x < y ? -1 : 1;
  }
  return a.length - b.length;
}

const MAX_ARRAY_INDEX = 4294967295;

function isArrayIndexKey(key: string): boolean {
  // Most keys start with a letter: no pattern match for them, as keys are compared for every record written.
  const first = key.charCodeAt(0);
  if (!(first >= 0x30 && first <= 0x39)) return false;
  if (!/^(0|[1-9][0-9]*)$/.test(key)) return false;
  return Number(key) < MAX_ARRAY_INDEX;
}

/** The canonical order of two keys: array indices first, by number, then the rest by UTF-16 code units. */
export function compareKeys(a: string, b: string): number {
  const ai = isArrayIndexKey(a);
  const bi = isArrayIndexKey(b);
  if (ai && bi) return Number(a) - Number(b);
  if (ai !== bi) return ai ? -1 : 1;
  return a < b ? -1 : a > b ? 1 : 0;
}

/**
 * JSON with object keys sorted at every depth (array-index keys first in numeric order, the rest by UTF-16
 * code units), no whitespace, scalars as JSON.stringify writes them, undefined members left out.
 */
export function canonicalJson(value: unknown): string {
  const keys = plainKeys(value);
  if (keys) return JSON.stringify(value, keys) ?? "null";
  return write(value, new Set()) ?? "null";
}

/**
 * Every key of a value made of plain records, arrays and scalars (as JSON.parse makes them), in canonical order;
 * null for anything else (a toJSON, another prototype, a hole, a cycle, a key the prototype also answers). Such a
 * value is written by the engine's own JSON writer given these keys, which takes each record's keys in the list's
 * order: the same text as `write`, without the keys, parts and joins `write` leaves behind for each record. A
 * large board's digest walk writes every node, and in the page that garbage stayed resident until the next full
 * collection.
 */
function plainKeys(value: unknown): string[] | null {
  const keys = new Set<string>();
  // The records and arrays being visited, outermost first: a board's values nest a few levels deep.
  const open: object[] = [];
  const visit = (v: unknown): boolean => {
    if (v === null || typeof v !== "object") return true;
    if (open.includes(v)) return false;
    open.push(v);
    if (Array.isArray(v)) {
      if (Object.getPrototypeOf(v) !== Array.prototype) return false;
      for (let i = 0; i < v.length; i++) if (!(i in v) || !visit(v[i])) return false;
    } else {
      const proto = Object.getPrototypeOf(v);
      if ((proto !== Object.prototype && proto !== null) || typeof (v as { toJSON?: unknown }).toJSON === "function") return false;
      for (const key in v) {
        if (!Object.hasOwn(v, key)) return false;
        keys.add(key);
        if (!visit((v as Record<string, unknown>)[key])) return false;
      }
    }
    open.pop();
    return true;
  };
  if (!visit(value)) return null;
  // A record without one of these keys is asked for it too, and only Object.prototype could answer.
  for (const key of keys) if (key in Object.prototype) return null;
  return [...keys].sort(compareKeys);
}

/**
 * The canonical JSON of a record with one member's value left out, for a writer that writes that value itself:
 * the text before it and the text after it. The member must be present (not undefined).
 */
export function canonicalJsonAround(record: Record<string, unknown>, key: string): [string, string] {
  if (record[key] === undefined) throw new TypeError("canonicalJsonAround: no member " + key);
  const before: string[] = [];
  const after: string[] = [];
  let side = before;
  for (const k of Object.keys(record).sort(compareKeys)) {
    if (k === key) {
      side = after;
      continue;
    }
    const text = write(record[k], new Set([record]));
    if (text !== undefined) side.push(JSON.stringify(k) + ":" + text);
  }
  const head = "{" + before.map((part) => part + ",").join("") + JSON.stringify(key) + ":";
  return [head, after.map((part) => "," + part).join("") + "}"];
}

function write(value: unknown, seen: Set<object>): string | undefined {
  if (value !== null && typeof value === "object" && typeof (value as { toJSON?: unknown }).toJSON === "function") {
    value = (value as { toJSON: () => unknown }).toJSON();
  }
  if (value === null || typeof value !== "object") {
    if (typeof value === "bigint") throw new TypeError("canonicalJson: BigInt value");
    return JSON.stringify(value) as string | undefined;
  }
  if (seen.has(value)) throw new TypeError("canonicalJson: cyclic value");
  seen.add(value);
  try {
    if (Array.isArray(value)) {
      return "[" + value.map((item) => write(item, seen) ?? "null").join(",") + "]";
    }
    const record = value as Record<string, unknown>;
    const parts: string[] = [];
    for (const key of Object.keys(record).sort(compareKeys)) {
      const text = write(record[key], seen);
      if (text !== undefined) parts.push(JSON.stringify(key) + ":" + text);
    }
    return "{" + parts.join(",") + "}";
  } finally {
    seen.delete(value);
  }
}

let crcTable: Uint32Array | null = null;
const byteCrcCache = new WeakMap<Uint8Array, number>();

/** CRC-32 with the ZIP polynomial, as the package index reports it (cached per byte array). */
export function crc32(bytes: Uint8Array): number {
  const cached = byteCrcCache.get(bytes);
  if (cached !== undefined) return cached;
  const value = crc32Continue(0, bytes);
  byteCrcCache.set(bytes, value);
  return value;
}

/** The CRC-32 of bytes given in parts: `crc` is that of the parts before (0 before the first). */
export function crc32Continue(crc: number, bytes: Uint8Array): number {
  if (!crcTable) {
    crcTable = new Uint32Array(256);
    for (let i = 0; i < 256; i++) {
      let c = i;
      for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
      crcTable[i] = c >>> 0;
    }
  }
  let c = (crc ^ 0xffffffff) >>> 0;
  for (let i = 0; i < bytes.length; i++) c = crcTable[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
