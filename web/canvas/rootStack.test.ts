// @vitest-environment happy-dom
import { Container } from "pixi.js";
import fc from "fast-check";
import { describe, expect, it } from "vitest";
import { CHUNK_LABEL, createRootStack, longestIncreasing } from "./rootStack";

const roots = (n: number) => Array.from({ length: n }, (_, i) => new Container({ label: `r${i}` }));
const labels = (cs: Container[]) => cs.map((c) => c.label);

describe("root stack", () => {
  it("follows any order, keeps chunks within bounds and stays below the layer's other children, counting chunks come and gone", () => {
    fc.assert(
      fc.property(fc.array(fc.array(fc.nat(40), { maxLength: 60 }), { minLength: 1, maxLength: 6 }), (orders) => {
        const layer = new Container();
        const top = new Container({ label: "preview" });
        layer.addChild(top);
        const stack = createRootStack(layer, 4);
        const pool = roots(41);
        for (const order of orders) {
          const desired = [...new Set(order)].map((i) => pool[i]);
          const before = new Set(stack.roots());
          const chunksBefore = layer.children.filter((c) => c.label === CHUNK_LABEL);
          const changesBefore = stack.chunkChanges();
          const removed = stack.sync(desired);
          expect(labels(stack.roots())).toEqual(labels(desired));
          expect(new Set(removed)).toEqual(new Set([...before].filter((r) => !desired.includes(r))));
          const chunks = layer.children.filter((c) => c.label === CHUNK_LABEL);
          for (const c of chunks) expect(c.children.length).toBeGreaterThan(0);
          for (const c of chunks) expect(c.children.length).toBeLessThan(8);
          expect(layer.children[layer.children.length - 1]).toBe(top);
          expect(layer.children.slice(0, stack.chunkCount())).toEqual(chunks);
          const same = chunks.length === chunksBefore.length && chunks.every((c, i) => c === chunksBefore[i]);
          expect(stack.chunkChanges() > changesBefore).toBe(!same);
        }
      }),
    );
  });

  it("splits a chunk that took many inserts at once", () => {
    const layer = new Container();
    const stack = createRootStack(layer, 4);
    const pool = roots(41);
    stack.sync([pool[0]]);
    stack.sync(pool);
    expect(labels(stack.roots())).toEqual(labels(pool));
    for (const c of layer.children) expect(c.children.length).toBeLessThan(8);
  });

  it("moves only the roots whose place changed", () => {
    const layer = new Container();
    const stack = createRootStack(layer, 4);
    const pool = roots(12);
    stack.sync(pool);
    const chunks = layer.children.slice();
    let added = 0;
    for (const c of chunks) c.on("childAdded", () => added++);
    // One root raised to the top: one removal, one insertion.
    stack.sync([...pool.slice(0, 3), ...pool.slice(4), pool[3]]);
    expect(added).toBe(1);
    expect(stack.placeOf(pool[3])?.chunk).toBe(chunks[chunks.length - 1]);
  });

  it("puts a successor where its predecessor was", () => {
    const layer = new Container();
    const stack = createRootStack(layer, 4);
    const pool = roots(6);
    stack.sync(pool);
    const place = stack.placeOf(pool[2]);
    pool[2].parent!.removeChild(pool[2]);
    const next = new Container({ label: "next" });
    stack.insertAt(place, next);
    expect(labels(stack.roots())).toEqual(["r0", "r1", "next", "r3", "r4", "r5"]);
  });

  it("inserts by draw-order position, splitting a chunk that grows too large", () => {
    const layer = new Container();
    const stack = createRootStack(layer, 2);
    const pool = roots(10);
    const key = (c: Container) => (/^r\d+$/.test(c.label) ? Number(c.label.slice(1)) : undefined);
    for (const i of [5, 0, 9, 3, 7, 1, 8, 2, 6, 4]) expect(stack.insertByKey(pool[i], key)).toBe(true);
    expect(labels(stack.roots())).toEqual(labels(pool));
    for (const c of layer.children) expect(c.children.length).toBeLessThan(4);
    expect(stack.chunkChanges()).toBe(layer.children.length);
    expect(stack.insertByKey(new Container({ label: "x" }), key)).toBe(false);
  });

  it("finds a longest increasing run", () => {
    const seq = [5, 1, 6, 2, 7, 3, 8];
    const keep = [...longestIncreasing(seq)].sort((a, b) => a - b).map((i) => seq[i]);
    expect(keep).toHaveLength(4);
    for (let i = 1; i < keep.length; i++) expect(keep[i]).toBeGreaterThan(keep[i - 1]);
    expect(longestIncreasing([]).size).toBe(0);
  });
});
