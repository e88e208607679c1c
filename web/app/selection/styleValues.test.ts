import { describe, expect, it } from "vitest";
import { backgroundState, fillState, pickBackground, pickFill, setBackground, setOpacity, styleConnectors, styleDrawings } from "./styleValues";
import { editorWith, node } from "./testBoard";
import { sliderGesture } from "./writes";

const props = (e: ReturnType<typeof editorWith>, id: string) => e.getNode(id)!.props;

describe("colour controls over a locked and an unlocked sticky", () => {
  const board = () =>
    editorWith([
      node("a", "sticky", { fill: "#FFF9B1", fillSlot: "swatch:Light Yellow" }),
      node("b", "sticky", { fill: "#FFF9B1", fillSlot: "swatch:Light Yellow" }, { locked: true }),
    ]);

  it("changes only the unlocked one, and one undo restores it", () => {
    const e = board();
    pickFill(e, ["a", "b"], "#F24726", "swatch:Red");
    expect(props(e, "a")).toMatchObject({ fill: "#F24726", fillSlot: "swatch:Red" });
    expect(props(e, "b")).toMatchObject({ fill: "#FFF9B1", fillSlot: "swatch:Light Yellow" });
    e.undo();
    expect(props(e, "a")).toMatchObject({ fill: "#FFF9B1", fillSlot: "swatch:Light Yellow" });
  });

  it("is not offered when every node is locked", () => {
    const e = board();
    expect(fillState(e, ["b"])).toBeNull();
    expect(fillState(e, ["a", "b"])).toMatchObject({ color: "#FFF9B1", mixed: false });
  });

  it("a custom colour clears the stored slot, which would otherwise win", () => {
    const e = board();
    pickFill(e, ["a"], "#123456", null);
    expect(props(e, "a").fill).toBe("#123456");
    expect("fillSlot" in props(e, "a")).toBe(false);
  });

  it("two unlocked nodes change in one undo step", () => {
    const e = editorWith([node("a", "shape", { fill: "#111111" }), node("c", "shape", { fill: "#222222" })]);
    expect(fillState(e, ["a", "c"])).toMatchObject({ color: "#111111", mixed: true });
    pickFill(e, ["a", "c"], "#333333", "swatch:Gray");
    expect([props(e, "a").fill, props(e, "c").fill]).toEqual(["#333333", "#333333"]);
    e.undo();
    expect([props(e, "a").fill, props(e, "c").fill]).toEqual(["#111111", "#222222"]);
  });
});

describe("a slider drag", () => {
  it("is one undo step however many values it passes", () => {
    const e = editorWith([node("a", "sticky"), node("c", "sticky", { opacity: 0.4 })]);
    const drag = sliderGesture(e);
    drag.begin();
    for (const v of [0.9, 0.7, 0.5, 0.3]) setOpacity(e, ["a", "c"], v, drag.live());
    drag.end();
    expect([props(e, "a").opacity, props(e, "c").opacity]).toEqual([0.3, 0.3]);
    e.undo();
    expect(props(e, "a").opacity).toBeUndefined();
    expect(props(e, "c").opacity).toBe(0.4);
    expect(e.canUndo).toBe(false);
  });

  it("outside a drag (keys on the slider) each value is its own step", () => {
    const e = editorWith([node("a", "sticky")]);
    setOpacity(e, ["a"], 0.5);
    setOpacity(e, ["a"], 0.6);
    e.undo();
    expect(props(e, "a").opacity).toBe(0.5);
  });

  it("drawing width and connector width drags are one step each", () => {
    const e = editorWith([
      node("d", "drawing", { strokeWidth: 4, points: [{ x: 0, y: 0 }, { x: 50, y: 50 }] }),
      node("k", "connector", { strokeWidth: 2 }),
    ]);
    const drag = sliderGesture(e);
    drag.begin();
    for (const w of [6, 9, 12]) styleDrawings(e, ["d"], { strokeWidth: w }, drag.live());
    drag.end();
    drag.begin();
    for (const w of [3, 5, 40]) styleConnectors(e, ["k"], { strokeWidth: w }, drag.live());
    drag.end();
    expect([props(e, "d").strokeWidth, props(e, "k").strokeWidth]).toEqual([12, 12]);
    e.undo();
    e.undo();
    expect([props(e, "d").strokeWidth, props(e, "k").strokeWidth]).toEqual([4, 2]);
    expect(e.canUndo).toBe(false);
  });
});

describe("drawing style", () => {
  it.each([
    [100, 64],
    [0, 1],
    [Number.NaN, 1],
    [7.6, 8],
  ])("width %s is stored as %s", (typed, stored) => {
    const e = editorWith([node("d", "drawing", { strokeWidth: 4, points: [{ x: 0, y: 0 }, { x: 50, y: 50 }] })]);
    styleDrawings(e, ["d"], { strokeWidth: typed });
    expect(props(e, "d").strokeWidth).toBe(stored);
  });

  it("a custom colour clears the pen slot", () => {
    const e = editorWith([node("d", "drawing", { stroke: "#000000", strokeSlot: "role:pen:0", points: [{ x: 0, y: 0 }, { x: 5, y: 5 }] })]);
    styleDrawings(e, ["d"], { stroke: "#ABCDEF" });
    expect(props(e, "d").stroke).toBe("#ABCDEF");
    expect("strokeSlot" in props(e, "d")).toBe(false);
  });
});

describe("background control", () => {
  it("an image never set shows transparent; a swatch gives full opacity; opacity 0 removes the colour", () => {
    const e = editorWith([node("i", "image", { assetId: "img_00000001" })]);
    const state = backgroundState([e.getNode("i")!])!;
    expect(state).toMatchObject({ alpha: 0, color: "#FFFFFF", fileLink: false });
    pickBackground(e, ["i"], state, "#FF0000");
    expect(props(e, "i")).toMatchObject({ bgColor: "#FF0000", bgAlpha: 1 });
    setBackground(e, ["i"], "#FF0000", 0);
    expect(props(e, "i").bgAlpha).toBe(0);
    expect("bgColor" in props(e, "i")).toBe(false);
  });

  it("a file link's card is opaque by default", () => {
    expect(backgroundState([node("f", "fileLink")])?.alpha).toBe(1);
  });

  it("leaves locked nodes unchanged and changes the rest in one step", () => {
    const e = editorWith([node("i", "image"), node("j", "image", {}, { locked: true }), node("k", "image")]);
    setBackground(e, ["i", "j", "k"], "#00FF00", 0.5);
    expect([props(e, "i").bgColor, props(e, "j").bgColor, props(e, "k").bgColor]).toEqual(["#00FF00", undefined, "#00FF00"]);
    e.undo();
    expect([props(e, "i").bgColor, props(e, "k").bgColor]).toEqual([undefined, undefined]);
  });
});
