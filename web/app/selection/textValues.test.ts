// @vitest-environment happy-dom
import { describe, expect, it, vi } from "vitest";
import { createTextEditing } from "../../canvas/editing/textEditing";
import { applyFontSize, currentFontSize, fontSizeChoices, steppedFontSize, toolbarRichServices } from "./textValues";
import { editorWith, node } from "./testBoard";

describe("font size", () => {
  it.each([
    ["sticky", {}, "auto", 18, 14],
    ["sticky", { fontSize: 20 }, 20, 22, 18],
    ["text", {}, 16, 18, 14],
    ["frame", {}, 14, 16, 12],
    ["frame", { fontSize: 4 }, 4, 6, 4],
    ["kanbanCard", { fontSize: "big" }, 12, 14, 10],
    ["shape", { fontSize: 256 }, 256, 256, 254],
  ])("%s %j reads %s; + gives %s, − gives %s", (type, props, shown, up, down) => {
    const n = node("n", type, props);
    const cur = currentFontSize(n);
    expect([cur, steppedFontSize(cur, 2), steppedFontSize(cur, -2)]).toEqual([shown, up, down]);
  });

  it("frames and kanban cards offer no Auto", () => {
    expect(fontSizeChoices(node("c", "kanbanCard"))[0]).toBe(4);
    expect(fontSizeChoices(node("f", "frame"))).not.toContain("auto");
    expect(fontSizeChoices(node("s", "sticky"))[0]).toBe("auto");
  });

  it("Auto on a sticky with the rich-text service writes auto and clears the run sizes in one step", () => {
    const e = editorWith([node("s", "sticky", { text: "hi", fontSize: 30, runs: [{ text: "hi", fontSize: 30 }] })]);
    const rich = toolbarRichServices(e, createTextEditing(e, () => {}));
    const spy = vi.fn(rich.onApplyRichStyle);
    applyFontSize(e, e.getNode("s")!, "auto", spy);
    expect(spy).toHaveBeenCalledWith("s", { fontSize: null });
    expect(e.getNode("s")!.props.fontSize).toBe("auto");
    expect((e.getNode("s")!.props.runs as { fontSize?: number }[])[0].fontSize).toBeUndefined();
    e.undo();
    expect(e.getNode("s")!.props.fontSize).toBe(30);
  });

  it("Auto is refused for a frame", () => {
    const e = editorWith([node("f", "frame", { fontSize: 20 })]);
    applyFontSize(e, e.getNode("f")!, "auto");
    expect(e.getNode("f")!.props.fontSize).toBe(20);
  });
});

describe("rich-text services of the toolbar", () => {
  it("bold toggles over every run, and on an empty note sets the note's own style", () => {
    const e = editorWith([node("s", "sticky", { text: "ab", runs: [{ text: "a", bold: true }, { text: "b" }] }), node("t", "sticky", { text: "" })]);
    const rich = toolbarRichServices(e, createTextEditing(e, () => {}));
    rich.onToggleRichBool("s", "bold");
    expect(e.getNode("s")!.props.bold).toBe(true);
    rich.onToggleRichBool("s", "bold");
    expect(e.getNode("s")!.props.bold).toBeUndefined();
    rich.onToggleRichBool("t", "italic");
    expect(e.getNode("t")!.props.italic).toBe(true);
  });

  it("inline code covers the whole text, and a second press takes it off", () => {
    const e = editorWith([node("s", "sticky", { text: "ab", runs: [{ text: "a", code: true }, { text: "b" }] })]);
    const rich = toolbarRichServices(e, createTextEditing(e, () => {}));
    rich.onToggleRichBool("s", "code");
    expect((e.getNode("s")!.props.runs as { code?: boolean }[]).every((r) => r.code === true)).toBe(true);
    rich.onToggleRichBool("s", "code");
    expect((e.getNode("s")!.props.runs as { code?: boolean }[]).some((r) => r.code === true)).toBe(false);
  });

  it("leaves a locked note alone", () => {
    const e = editorWith([node("s", "sticky", { text: "ab" }, { locked: true })]);
    toolbarRichServices(e, createTextEditing(e, () => {})).onApplyRichStyle("s", { fontFamily: "Arial" });
    expect(e.getNode("s")!.props.fontFamily).toBeUndefined();
  });
});
