import { describe, expect, test } from "vitest";
import { svgForLevel, svgIntrinsicSize, svgTextureLevel } from "./svgSize";

describe("SVG sizes", () => {
  test.each([
    [`<svg viewBox="0 0 100 50">`, 512, 256],
    [`<svg width="200px">`, 200, 150],
    [`<svg height='10'>`, 15, 10],
    [`<svg width="30" height="40">`, 30, 40],
    [`<svg width="300" viewBox="0 0 100 50">`, 300, 150],
    [`<svg width="-3" height="x">`, 512, 384],
    [`<html>no svg</html>`, 512, 384],
  ])("%s measures %d × %d", (text, w, h) => {
    expect(svgIntrinsicSize(text + "</svg>")).toEqual({ width: w, height: h });
  });

  test("the root is sized for the level and keeps its coordinates", () => {
    const out = svgForLevel(`<?xml version="1.0"?><svg width="100" height="50"><rect/></svg>`, 1024);
    expect(out).toMatchObject({ width: 1024, height: 512 });
    expect(out.text).toContain(`<svg width="1024" height="512" viewBox="0 0 100 50">`);
    // An invalid viewBox leaves the text as it is.
    const bad = `<svg viewBox="0 0 0 5" width="3" height="4"></svg>`;
    expect(svgForLevel(bad, 256).text).toBe(bad);
  });

  test("levels follow the on-screen size", () => {
    expect(svgTextureLevel(100, 50, 1, 1)).toBe(256);
    expect(svgTextureLevel(300, 50, 1, 2)).toBe(1024);
    expect(svgTextureLevel(10000, 50, 1, 1)).toBe(4096);
  });
});
