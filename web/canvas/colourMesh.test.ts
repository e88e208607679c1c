// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import { colourGeometry, geometryColours, rgbOfVertexColour, vertexColour } from "./colourMesh";

describe("colour mesh", () => {
  it("hands GL each vertex's colour as red, green, blue and opaque alpha bytes, and reads them back", () => {
    const colours = Uint32Array.from([0x1e88e5, 0xfce4ec, 0x000000, 0xffffff].map(vertexColour));
    const g = colourGeometry(new Float32Array(8), colours, Uint16Array.from([0, 1, 2, 0, 2, 3]));
    const bytes = g.getBuffer("aColor").data as Uint8Array;
    expect([...bytes.subarray(0, 8)]).toEqual([0x1e, 0x88, 0xe5, 255, 0xfc, 0xe4, 0xec, 255]);
    expect([...geometryColours(g)].map(rgbOfVertexColour)).toEqual([0x1e88e5, 0xfce4ec, 0x000000, 0xffffff]);
  });
});
