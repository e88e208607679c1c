import { describe, expect, it } from "vitest";
import { deepCopy } from "./recorder";

describe("deepCopy", () => {
  it("copies JSON-like records without sharing and keeps what JSON.parse can produce", () => {
    const src = JSON.parse('{"a":[{"b":1}],"__proto__":{"polluted":true},"n":null}') as Record<string, unknown>;
    const copy = deepCopy(src);
    expect(copy).toEqual(src);
    expect(Object.prototype.hasOwnProperty.call(copy, "__proto__")).toBe(true);
    expect(Object.getPrototypeOf(copy)).toBe(Object.prototype);
    expect((copy as { polluted?: boolean }).polluted).toBeUndefined();
    expect(copy.a).not.toBe(src.a);
    expect((copy.a as object[])[0]).not.toBe((src.a as object[])[0]);
  });

  it("keeps undefined members and hands other objects and cycles to structuredClone", () => {
    const when = new Date(5);
    const copy = deepCopy({ u: undefined, when });
    expect("u" in copy).toBe(true);
    expect(copy.when).toBeInstanceOf(Date);
    expect(copy.when).not.toBe(when);
    const loop: Record<string, unknown> = { x: 1 };
    loop.self = loop;
    expect(() => deepCopy(loop)).not.toThrow();
  });
});
