import { describe, expect, it, vi } from "vitest";
import { appendTag, initialRichLink, nextGifSpeed, saveLink, steppedGifFrame } from "./flyoutValues";
import { editorWith, node } from "./testBoard";

describe("link form", () => {
  it.each([
    ["www.example.com", "https://www.example.com"],
    ["  <https://a.b/c>  ", "https://a.b/c"],
    ["javascript:alert(1)", undefined],
    ["", undefined],
  ])("%j on a shape stores %j", (typed, stored) => {
    const e = editorWith([node("s", "shape", { href: "https://old.example" })]);
    saveLink(e, e.getNode("s")!, typed);
    expect(e.getNode("s")!.props.href).toBe(stored);
  });

  it("on a sticky with the rich-text service links the text instead of the node", () => {
    const e = editorWith([node("s", "sticky", { text: "x" })]);
    const rich = vi.fn();
    saveLink(e, e.getNode("s")!, "www.x.com", rich);
    expect(rich).toHaveBeenCalledWith("s", "https://www.x.com");
    expect(e.getNode("s")!.props.href).toBeUndefined();
  });
});

describe("tag form", () => {
  it("appends the trimmed text with the chosen colour; blank text adds nothing", () => {
    const e = editorWith([node("s", "sticky", { tags: [{ text: "a", color: "#000000" }] })]);
    expect(appendTag(e, e.getNode("s")!, "  idea ", "#42A5F5")).toBe(true);
    expect(appendTag(e, e.getNode("s")!, "   ", "#42A5F5")).toBe(false);
    expect(e.getNode("s")!.props.tags).toEqual([{ text: "a", color: "#000000" }, { text: "idea", color: "#42A5F5" }]);
  });
});

describe("GIF playback", () => {
  it("speed cycles and wraps; an unknown speed goes to 0.5", () => {
    expect([0.5, 1, 1.5, 2, 1.999, 3, undefined].map(nextGifSpeed)).toEqual([1, 1.5, 2, 0.5, 0.5, 0.5, 1.5]);
  });

  it("frames step round both ways", () => {
    expect([steppedGifFrame(0, -1, 5), steppedGifFrame(4, 1, 5), steppedGifFrame(undefined, 1, 0)]).toEqual([4, 0, 0]);
  });
});

describe("link form's first value", () => {
  it.each([
    [{ href: "https://own" }, "", "https://own"],
    [{ runs: [{ text: "a" }, { text: "b", href: "https://run" }] }, "", "https://run"],
    [{ text: "see www.example.com." }, "", "https://www.example.com"],
    [{ text: "mail me at a.b@example.org" }, "", "mailto:a.b@example.org"],
    [{ text: "https://in-text" }, "read https://selected/x, please", "https://selected/x"],
    [{ text: "nothing here" }, "", ""],
  ])("%j with selection %j → %j", (props, selected, want) => {
    expect(initialRichLink(node("s", "sticky", props), selected)).toBe(want);
  });
});
