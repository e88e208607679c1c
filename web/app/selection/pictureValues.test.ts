import { describe, expect, it } from "vitest";
import {
  applyAspect, applyScale, aspectLabel, dragRange, nearerHandle, nodeRange, parseScaleText, scaleRange, toggleChannel, writeRange,
} from "./pictureValues";
import { editorWith, node } from "./testBoard";

const noTexture = () => null;
const box = (e: ReturnType<typeof editorWith>, id: string) => {
  const n = e.getNode(id)!;
  return { x: n.x, y: n.y, w: n.width, h: n.height };
};

describe("image scale", () => {
  const picture = (id: string, width: number, extra = {}) =>
    node(id, "image", { pixelWidth: 1000, pixelHeight: 500 }, { x: 100, y: 100, width, height: width / 2, ...extra });

  it("1000 × 500 shown 250 wide reads 25 %; 200 % gives 2000 × 1000 around the same centre", () => {
    const e = editorWith([picture("i", 250)]);
    expect(scaleRange([e.getNode("i")!], noTexture)).toEqual({ min: 25, max: 25 });
    applyScale(e, ["i"], 200, noTexture);
    expect(box(e, "i")).toEqual({ x: 225 - 1000, y: 162.5 - 500, w: 2000, h: 1000 });
  });

  it("0 % is 1 %, raised to the 16-unit minimum side", () => {
    const e = editorWith([picture("i", 250)]);
    applyScale(e, ["i"], 0, noTexture);
    expect([box(e, "i").w, box(e, "i").h]).toEqual([16, 16]);
  });

  it("two pictures show their range; 100 sets each to its own size in one step and skips a locked one", () => {
    const e = editorWith([picture("a", 500), picture("b", 800), picture("c", 300, { locked: true })]);
    expect(scaleRange(["a", "b"].map((id) => e.getNode(id)!), noTexture)).toEqual({ min: 50, max: 80 });
    applyScale(e, ["a", "b", "c"], 100, noTexture);
    expect([box(e, "a").w, box(e, "b").w, box(e, "c").w]).toEqual([1000, 1000, 300]);
    e.undo();
    expect([box(e, "a").w, box(e, "b").w]).toEqual([500, 800]);
  });

  it("a video without its pixel size has no scale; an image falls back to the decoded picture", () => {
    const video = node("v", "video", {}, { width: 320, height: 180 });
    expect(scaleRange([video], () => ({ width: 640, height: 360 }))).toBeNull();
    expect(scaleRange([node("i", "image", {}, { width: 320 })], () => ({ width: 640, height: 360 }))).toEqual({ min: 50, max: 50 });
  });

  it.each([
    ["150", 150],
    [" 80 % ", 80],
    ["abc", null],
    ["", null],
  ])("reads %j as %s", (text, want) => expect(parseScaleText(text)).toBe(want));
});

describe("luminance range", () => {
  it.each([
    [1, 1, { rangeMin: 0.9999, rangeMax: 1 }],
    [0, 0, { rangeMin: 0, rangeMax: 0.0001 }],
    [0.5, 0.3, { rangeMin: 0.5, rangeMax: 0.5001 }],
    [0.123456, 0.8, { rangeMin: 0.1235, rangeMax: 0.8 }],
    [-1, 2, {}],
    [Number.NaN, 0.5, { rangeMin: 0, rangeMax: 0.5 }],
  ])("(%s, %s) is stored as %j", (min, max, want) => {
    const e = editorWith([node("i", "image", { rangeMin: 0.2, rangeMax: 0.7 })]);
    writeRange(e, ["i"], min, max);
    const p = e.getNode("i")!.props;
    expect({ rangeMin: p.rangeMin, rangeMax: p.rangeMax }).toEqual({ rangeMin: undefined, rangeMax: undefined, ...want });
  });

  it("a handle stops short of the other; the bare track moves the nearer one, the minimum on a tie", () => {
    expect(dragRange({ min: 0.2, max: 0.6 }, "min", 0.9)).toEqual({ min: 0.6 - 0.0001, max: 0.6 });
    expect(dragRange({ min: 0.2, max: 0.6 }, "max", 0.1)).toEqual({ min: 0.2, max: 0.2 + 0.0001 });
    expect(nearerHandle({ min: 0.25, max: 0.75 }, 0.5)).toBe("min");
    expect(nearerHandle({ min: 0.25, max: 0.75 }, 0.51)).toBe("max");
  });

  it("reads a stored range through the same normalisation", () => {
    expect(nodeRange(node("i", "image"))).toEqual({ min: 0, max: 1 });
    expect(nodeRange(node("i", "image", { rangeMin: "x", rangeMax: 0.5 }))).toEqual({ min: 0, max: 0.5 });
  });
});

describe("channels", () => {
  it("never all off, and all on again removes the field", () => {
    const e = editorWith([node("i", "image"), node("j", "image")]);
    for (const k of ["r", "g", "b"] as const) toggleChannel(e, ["i", "j"], k);
    expect(e.getNode("j")!.props.channels).toEqual({ r: false, g: false, b: false, a: true });
    toggleChannel(e, ["i", "j"], "a");
    expect(e.getNode("i")!.props.channels).toEqual({ r: false, g: false, b: false, a: true });
    for (const k of ["r", "g", "b"] as const) toggleChannel(e, ["i", "j"], k);
    expect("channels" in e.getNode("i")!.props).toBe(false);
  });
});

describe("aspect ratio", () => {
  it("16:9 on a 400 × 300 image gives 400 × 225 locked; Free unlocks and forgets the ratio", () => {
    const e = editorWith([node("i", "image", {}, { width: 400, height: 300 })]);
    applyAspect(e, ["i"], 16 / 9);
    expect([box(e, "i").w, box(e, "i").h]).toEqual([400, 225]);
    expect(e.getNode("i")!.props).toMatchObject({ lockAspect: true, aspectRatio: 16 / 9 });
    e.undo();
    expect(box(e, "i").h).toBe(300);
    e.redo();
    applyAspect(e, ["i"], null);
    expect(e.getNode("i")!.props.lockAspect).toBe(false);
    expect("aspectRatio" in e.getNode("i")!.props).toBe(false);
  });

  it.each([
    [1.005, "1:1"],
    [1.5, "3:2"],
    [1.7, "1.70"],
  ])("ratio %s reads %s", (ratio, label) => expect(aspectLabel(ratio)).toBe(label));
});
