// Canonical JSON (as `canonicalJson` writes it) written straight into a reused UTF-8 byte buffer. A large board's
// digest walk and its recovery snapshot write every node: a string per node, its keys sorted into a fresh array
// and its bytes encoded apart made hundreds of megabytes of garbage on a 20,000-node board, which the page's
// engine kept resident until its next full collection. Here a plain record costs next to nothing but the text of
// its non-integer numbers; anything else is written by `canonicalJson` and encoded, the same text either way.

import { canonicalJson, compareKeys } from "./hash";

const utf8 = new TextEncoder();
const HEX = "0123456789abcdef";
/** What an emptied place of the stack holds, so that it keeps no record alive. */
const EMPTY = {};

export class CanonicalJsonWriter {
  private buf: Uint8Array;
  private at = 0;
  /**
   * The records and arrays being written, outermost first, `depth` of them; `keys[d]` holds the sorted keys of
   * `open[d]`. Arrays kept at their size and counted apart: emptying one (length = 0) lets the engine drop its
   * store, which each record then made again.
   */
  private readonly open: object[] = [];
  private depth = 0;
  private readonly keys: string[][] = [];

  constructor(initialBytes = 4096) {
    this.buf = new Uint8Array(initialBytes);
  }

  /** Bytes written since the last `reset`. */
  get length(): number {
    return this.at;
  }

  reset(): void {
    this.at = 0;
  }

  /** What was written since the last `reset`, as a view of the buffer: valid until the next write. */
  view(): Uint8Array {
    return this.buf.subarray(0, this.at);
  }

  /** The buffer written into, whole: what was written is its first `length` bytes, valid until the next write. */
  get buffer(): Uint8Array {
    return this.buf;
  }

  /** What was written since the last `reset`, copied. */
  copy(): Uint8Array {
    return this.buf.slice(0, this.at);
  }

  /** Appends one byte (a separator between values). */
  byte(b: number): void {
    this.room(1);
    this.buf[this.at++] = b;
  }

  /** Appends the canonical JSON of `value`; throws as `canonicalJson` does (a cycle, a BigInt). */
  write(value: unknown): void {
    const start = this.at;
    const depth = this.depth;
    if (this.value(value, true)) return;
    this.at = start;
    this.depth = depth;
    this.text(canonicalJson(value));
  }

  /** Appends a text as UTF-8 (lone surrogates, which canonical JSON never holds, as U+FFFD). */
  private text(text: string): void {
    this.room(text.length * 3);
    this.at += utf8.encodeInto(text, this.buf.subarray(this.at)).written;
  }

  private room(n: number): void {
    if (this.at + n <= this.buf.length) return;
    const grown = new Uint8Array(Math.max(this.buf.length * 2, this.at + n));
    grown.set(this.buf.subarray(0, this.at));
    this.buf = grown;
  }

  /**
   * Writes a value made of plain records, arrays and scalars; false for anything else (a toJSON, another
   * prototype, a hole, a cycle, a BigInt), which the caller writes by the sorting writer instead. `top`: a value
   * that writes nothing (undefined, a function) writes null, as it does in an array.
   */
  private value(v: unknown, top: boolean): boolean {
    switch (typeof v) {
      case "string":
        this.string(v);
        return true;
      case "number":
        this.number(v);
        return true;
      case "boolean":
        this.ascii(v ? "true" : "false");
        return true;
      case "undefined":
      case "function":
      case "symbol":
        if (top) this.ascii("null");
        return true;
      case "bigint":
        return false;
    }
    if (v === null) {
      this.ascii("null");
      return true;
    }
    const o = v as object;
    const depth = this.depth;
    for (let d = 0; d < depth; d++) if (this.open[d] === o) return false;
    if (typeof (o as { toJSON?: unknown }).toJSON === "function") return false;
    this.open[depth] = o;
    this.depth = depth + 1;
    const ok = Array.isArray(o) ? this.array(o) : this.record(o as Record<string, unknown>, depth);
    this.depth = depth;
    this.open[depth] = EMPTY;
    return ok;
  }

  private array(a: unknown[]): boolean {
    if (Object.getPrototypeOf(a) !== Array.prototype) return false;
    this.byte(0x5b);
    for (let i = 0; i < a.length; i++) {
      if (!(i in a)) return false;
      if (i > 0) this.byte(0x2c);
      if (!this.value(a[i], true)) return false;
    }
    this.byte(0x5d);
    return true;
  }

  private record(r: Record<string, unknown>, depth: number): boolean {
    const proto = Object.getPrototypeOf(r);
    if (proto !== Object.prototype && proto !== null) return false;
    const keys = (this.keys[depth] ??= []);
    let count = 0;
    for (const key in r) {
      if (!Object.hasOwn(r, key)) return false;
      // Records hold a handful of keys: an insertion sort in place makes no array of its own.
      let i = count++;
      while (i > 0 && compareKeys(key, keys[i - 1]) < 0) {
        keys[i] = keys[i - 1];
        i--;
      }
      keys[i] = key;
    }
    this.byte(0x7b);
    let first = true;
    for (let k = 0; k < count; k++) {
      const key = keys[k];
      const member = r[key];
      const t = typeof member;
      if (t === "undefined" || t === "function" || t === "symbol") continue;
      if (!first) this.byte(0x2c);
      first = false;
      this.string(key);
      this.byte(0x3a);
      if (!this.value(member, false)) return false;
    }
    this.byte(0x7d);
    return true;
  }

  private ascii(s: string): void {
    this.room(s.length);
    for (let i = 0; i < s.length; i++) this.buf[this.at++] = s.charCodeAt(i);
  }

  private number(n: number): void {
    if (!Number.isFinite(n)) return this.ascii("null");
    if (Number.isSafeInteger(n)) {
      // Integers are written digit by digit: no text made for the coordinates and sizes that most numbers are.
      if (n < 0) this.byte(0x2d);
      return this.digits(Math.abs(n), 0);
    }
    if (!this.shortDecimal(n)) this.ascii(String(n));
  }

  /**
   * Writes a number of up to six decimals below a billion, such as the points of ink, as the engine does (the
   * fewest decimals that read back as the number) without a text of its own; false for any other. Dividing an
   * integer by a power of ten rounds correctly, so a candidate that divides back to the number reads back as it;
   * below a billion two candidates of one length are further apart than two neighbouring numbers, so the first
   * found is the one; and the product rounded finds it, being off by less than an eighth.
   */
  private shortDecimal(n: number): boolean {
    const a = Math.abs(n);
    if (a >= 1e9 || a < 1e-6) return false;
    for (let decimals = 1, scale = 10; decimals <= 6; decimals++, scale *= 10) {
      const m = Math.round(a * scale);
      if (m / scale !== a) continue;
      const whole = Math.floor(a);
      if (n < 0) this.byte(0x2d);
      this.digits(whole, 0);
      this.byte(0x2e);
      this.digits(m - whole * scale, decimals);
      return true;
    }
    return false;
  }

  /** Writes a non-negative safe integer in decimal, padded with leading zeros to `width` digits. */
  private digits(n: number, width: number): void {
    let digits = 1;
    for (let m = n; m >= 10; m = (m - (m % 10)) / 10) digits++;
    digits = Math.max(digits, width);
    this.room(digits);
    let end = this.at + digits;
    this.at = end;
    for (let i = 0; i < digits; i++) {
      const d = n % 10;
      this.buf[--end] = 0x30 + d;
      n = (n - d) / 10;
    }
  }

  /** A JSON string as the engine writes it: `"`, `\` and control characters escaped, lone surrogates as \uXXXX. */
  private string(s: string): void {
    this.room(s.length * 6 + 2);
    const buf = this.buf;
    let at = this.at;
    buf[at++] = 0x22;
    for (let i = 0; i < s.length; i++) {
      const c = s.charCodeAt(i);
      if (c >= 0x20 && c < 0x80 && c !== 0x22 && c !== 0x5c) {
        buf[at++] = c;
      } else if (c < 0x80) {
        buf[at++] = 0x5c;
        const short = c === 0x22 ? 0x22 : c === 0x5c ? 0x5c : c === 8 ? 0x62 : c === 9 ? 0x74 : c === 10 ? 0x6e : c === 12 ? 0x66 : c === 13 ? 0x72 : 0;
        if (short) buf[at++] = short;
        else at = unicodeEscape(buf, at, c);
      } else if (c < 0x800) {
        buf[at++] = 0xc0 | (c >> 6);
        buf[at++] = 0x80 | (c & 0x3f);
      } else if (c >= 0xd800 && c <= 0xdfff) {
        const next = i + 1 < s.length ? s.charCodeAt(i + 1) : 0;
        if (c <= 0xdbff && next >= 0xdc00 && next <= 0xdfff) {
          const cp = 0x10000 + ((c - 0xd800) << 10) + (next - 0xdc00);
          buf[at++] = 0xf0 | (cp >> 18);
          buf[at++] = 0x80 | ((cp >> 12) & 0x3f);
          buf[at++] = 0x80 | ((cp >> 6) & 0x3f);
          buf[at++] = 0x80 | (cp & 0x3f);
          i++;
        } else {
          buf[at++] = 0x5c;
          at = unicodeEscape(buf, at, c);
        }
      } else {
        buf[at++] = 0xe0 | (c >> 12);
        buf[at++] = 0x80 | ((c >> 6) & 0x3f);
        buf[at++] = 0x80 | (c & 0x3f);
      }
    }
    buf[at++] = 0x22;
    this.at = at;
  }
}

/** Writes `uXXXX` (lower-case hex) after the backslash already written; answers where it ended. */
function unicodeEscape(buf: Uint8Array, at: number, c: number): number {
  buf[at++] = 0x75;
  buf[at++] = HEX.charCodeAt((c >> 12) & 15);
  buf[at++] = HEX.charCodeAt((c >> 8) & 15);
  buf[at++] = HEX.charCodeAt((c >> 4) & 15);
  buf[at++] = HEX.charCodeAt(c & 15);
  return at;
}
