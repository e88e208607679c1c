import { describe, expect, it } from "vitest";
import { shapeOutline } from "../../board/shapes";
import { shapeSource } from "./shapeOutline";

describe("shape outlines for the canvas", () => {
  it("are the catalogue's outline of the kind and size asked for, shared only by the same kind and size", () => {
    const { outline } = shapeSource();
    const first = outline("ellipse", 72, 45);
    expect(outline("ellipse", 72, 45)).toBe(first);
    // More sizes than are remembered at once, each still its own outline.
    for (let w = 1; w < 600; w++) for (const kind of ["ellipse", "diamond"]) expect(outline(kind, w, 45)).toEqual(shapeOutline(kind, w, 45));
    expect(outline("ellipse", 72, 45)).toEqual(first);
    expect(outline("diamond", 72, 45)).not.toEqual(first);
    expect(outline("ellipse", 72.5, 45)).not.toEqual(first);
  });
});
