import fc from "fast-check";
import { describe, expect, it } from "vitest";

import { CanonicalJsonWriter } from "./canonicalBytes";
import { canonicalJson } from "./hash";

const utf8 = new TextEncoder();
const decoded = (bytes: Uint8Array) => new TextDecoder().decode(bytes);

/** What the writer makes of `value`, written after some other value so that a fallback must not disturb it. */
function written(writer: CanonicalJsonWriter, value: unknown): Uint8Array {
  writer.reset();
  writer.write("before");
  const start = writer.length;
  writer.write(value);
  return writer.view().slice(start);
}

describe("CanonicalJsonWriter", () => {
  it("writes the bytes of canonicalJson for any value, plain or not", () => {
    // A small first buffer, so that growing it mid-value is exercised too.
    const writer = new CanonicalJsonWriter(8);
    const unit = fc.oneof(
      fc.constantFrom("\u0000", "\u001f", "\u007f", '"', "\\", "\b", "\f", "\n", "\r", "\t", "\u2028", "\ud800", "\udc00", "\ud83d", "é", "😀"),
      fc.integer({ min: 0, max: 0xffff }).map((c) => String.fromCharCode(c)),
      fc.string({ unit: "grapheme", maxLength: 1 }),
    );
    const text = fc.array(unit, { maxLength: 8 }).map((units) => units.join(""));
    const number = fc.oneof(fc.double(), fc.integer(), fc.maxSafeInteger(), fc.constantFrom(-0, 2 ** 53, -(2 ** 53), 1e21, 1e-7, 0.1 + 0.2));
    const scalar = fc.oneof(text, number, fc.boolean(), fc.constant(null), fc.constant(undefined));
    const keys = fc.oneof(text, fc.constantFrom("0", "1", "10", "01", "4294967294", "4294967295", "__proto__", "toString", "a", "B"));
    const plain = fc.letrec((tie) => ({
      value: fc.oneof({ depthSize: "small" }, scalar, tie("array"), tie("record")),
      array: fc.array(tie("value"), { maxLength: 5 }),
      record: fc.dictionary(keys, tie("value"), { maxKeys: 6 }),
    })).value;
    const odd = fc.anything({ maxDepth: 3, withNullPrototype: true, withObjectString: true, withSparseArray: true, withBoxedValues: true, withDate: true, withMap: true, withSet: true, withTypedArray: true });
    fc.assert(
      fc.property(fc.oneof(plain, odd, fc.jsonValue()), (value) => {
        expect(decoded(written(writer, value))).toBe(canonicalJson(value));
        expect(written(writer, value)).toEqual(utf8.encode(canonicalJson(value)));
      }),
      { numRuns: 2000 },
    );
  });

  it.each([
    ["a node as the editor keeps it", { id: "n1", type: "shape", x: 10.5, y: -3, props: { kind: "rect", text: "Ünï 😀", points: [{ x: 0.1, y: 2 }] } }],
    ["a top-level nothing", undefined],
    ["a function in an array and a record", { f: () => 1, a: [() => 1, undefined, Symbol("s")] }],
    ["a key JSON.parse made own", JSON.parse('{"__proto__":{"b":1},"a":2}')],
    ["an inherited enumerable key", { a: Object.create({ inherited: 1 }, { own: { value: 2, enumerable: true } }) }],
    ["a hole", { a: [1, , 3] }],
    ["a toJSON inside", { d: new Date(0), n: { toJSON: () => ({ z: 1, a: 2 }) } }],
    ["a record shared, not cyclic", ((s) => ({ p: s, q: [s, s] }))({ y: 1, x: 2 })],
    ["integers about the safe limit", [9007199254740991, -9007199254740991, 9007199254740992, 123456789012345, -0]],
  ])("writes %s as canonicalJson does", (_name, value) => {
    expect(decoded(written(new CanonicalJsonWriter(), value))).toBe(canonicalJson(value));
  });

  it("writes every number as the engine does, decimals of every length and size included", () => {
    const writer = new CanonicalJsonWriter();
    const check = (n: number) => expect(decoded(written(writer, n)), String(n)).toBe(JSON.stringify(n));
    const edges = [0.1 + 0.2, 1e-6, 1.5e-6, 9.99e-7, 5e-7, 999999999.999999, 999999999.5, 1e9 + 0.5, 123.456789, 1.0000001, 0.000015, 2 ** 30 - 0.25, 4.35, 1.005, 0.1 * 3];
    for (const n of edges) {
      check(n);
      check(-n);
    }
    // Numbers as ink points and positions hold them: whole parts of every size, up to eight decimals.
    fc.assert(
      fc.property(fc.integer({ min: -1e9, max: 1e9 }), fc.integer({ min: 0, max: 8 }), fc.integer({ min: 1, max: 99_999_999 }), (whole, decimals, part) => {
        check(whole + (part % 10 ** decimals) / 10 ** decimals);
        check(whole / 10 ** decimals);
      }),
      { numRuns: 20_000 },
    );
    fc.assert(fc.property(fc.double({ noNaN: true }), (n) => void check(n)), { numRuns: 20_000 });
    for (let i = 1; i < 100_000; i++) check(i / 1000 - 37);
  });

  it("writes own keys only when every record's prototype has a key of its own", () => {
    const proto = Object.prototype as Record<string, unknown>;
    proto.added = 1;
    try {
      const value = { b: { c: 1 }, a: [{ d: 2 }] };
      expect(decoded(written(new CanonicalJsonWriter(), value))).toBe('{"a":[{"d":2}],"b":{"c":1}}');
    } finally {
      delete proto.added;
    }
  });

  it("refuses what canonicalJson refuses, leaving what was written before", () => {
    const writer = new CanonicalJsonWriter();
    const cyclic: Record<string, unknown> = { a: 1 };
    cyclic.self = { back: cyclic };
    for (const bad of [cyclic, { n: 1n }]) {
      writer.reset();
      writer.write([1]);
      expect(() => writer.write(bad)).toThrow(TypeError);
      writer.byte(0x2c);
      writer.write({ b: 2, a: 1 });
      expect(decoded(writer.view())).toBe('[1],{"a":1,"b":2}');
    }
  });
});
