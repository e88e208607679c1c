import { describe, expect, it } from "vitest";
import type { BoardNode } from "../../board/types";
import { DEFAULT_KEYMAP, mergeKeymap, type Keymap } from "../../settings/shortcutBindings";
import {
  contextMenuEntries,
  contextMenuKey,
  placeContextMenu,
  type ContextMenuEntry,
  type ContextMenuTarget,
} from "./contextMenuEntries";

function node(id: string, type: string, extra: Partial<BoardNode> = {}): BoardNode {
  return { id, type, x: 0, y: 0, width: 10, height: 10, rotation: 0, zIndex: 0, props: {}, ...extra };
}

function show(e: ContextMenuEntry): string {
  if (e.kind === "separator") return "--";
  if (e.kind !== "item") return `<${e.kind}>`;
  const keys = e.shortcut ?? (e.shortcutMessage ? `@${e.shortcutMessage}` : "");
  return `${e.mark ?? ""}${e.label}${keys ? ` [${keys}]` : ""}`;
}

function menu(t: Partial<ContextMenuTarget>, keymap: Keymap | null = null): string[] {
  const full: ContextMenuTarget = { state: { x: 0, y: 0 }, target: undefined, selection: [], starred: false, background: "grid", ...t };
  return contextMenuEntries(full, keymap).map(show);
}

const sticky = node("s", "sticky");
const locked = node("l", "sticky", { locked: true });
const groupedA = node("a", "shape", { groupId: "g" });
const groupedB = node("b", "shape", { groupId: "g" });

const ORDER = ["ctx.bringToFront", "ctx.bringForward", "ctx.sendBackward", "ctx.sendToBack"];
const HEAD = ["ctx.cut [Ctrl+X]", "ctx.copy [Ctrl+C]"];
const WITH_SELECTION = ["ctx.copyNookpane [Ctrl+Shift+C]", "<copyImage>", "☆ ctx.addMarker"];
const TAIL = ["ctx.paste [Ctrl+V]", "ctx.duplicate [Ctrl+D]", "ctx.delete [Del]", "--"];

describe("context menu entries", () => {
  it.each<[string, Partial<ContextMenuTarget>, string[]]>([
    [
      "empty canvas with a board point",
      { state: { x: 1, y: 2, worldX: 10, worldY: 20 }, background: "dots" },
      ["ctx.paste [Ctrl+V]", "ctx.selectAll [Ctrl+A]", "ctx.createKanban", "--", "ctx.undo [Ctrl+Z]", "ctx.redo [Ctrl+Shift+Z]", "--", "ctx.unlockAll", "--", "bg.grid", "✓ bg.dots", "bg.blank"],
    ],
    [
      "an unlocked sticky",
      { state: { x: 0, y: 0, nodeId: "s" }, target: sticky, selection: [sticky] },
      ["ctx.edit [Enter]", ...HEAD, ...WITH_SELECTION, ...TAIL, "ctx.lock [L]", "--", ...ORDER, "--", "ctx.createFrame", "ctx.pack [Ctrl+Shift+P]"],
    ],
    [
      "a locked, starred node: unlock, no edit",
      { state: { x: 0, y: 0, nodeId: "l" }, target: locked, selection: [locked], starred: true },
      [...HEAD, "ctx.copyNookpane [Ctrl+Shift+C]", "<copyImage>", "★ sel.unstar", ...TAIL, "ctx.unlock [L]", "--", ...ORDER, "--", "ctx.createFrame", "ctx.pack [Ctrl+Shift+P]"],
    ],
    [
      "an empty spot while nodes are selected: the node menu without edit",
      { state: { x: 0, y: 0, worldX: 1, worldY: 1 }, selection: [groupedA, groupedB] },
      [...HEAD, ...WITH_SELECTION, ...TAIL, "ctx.lock [L]", "--", ...ORDER, "--", "ctx.group [Ctrl+G]", "ctx.ungroup [Ctrl+Shift+G]", "<align>", "--", "ctx.createFrame", "ctx.pack [Ctrl+Shift+P]"],
    ],
    [
      "a file link: open with the default program, ungroup after the order entries",
      { state: { x: 0, y: 0, nodeId: "f" }, target: node("f", "fileLink", { groupId: "g" }), selection: [node("f", "fileLink", { groupId: "g" })] },
      ["ctx.openDefault [@ctx.dblClick]", ...HEAD, ...WITH_SELECTION, ...TAIL, "ctx.lock [L]", "--", ...ORDER, "ctx.ungroup [Ctrl+Shift+G]", "--", "ctx.createFrame", "ctx.pack [Ctrl+Shift+P]"],
    ],
  ])("%s", (_name, t, want) => {
    expect(menu(t)).toEqual(want);
  });

  it("a nested board opens instead of editing", () => {
    const nb = node("n", "nestedBoard");
    expect(menu({ state: { x: 0, y: 0, nodeId: "n" }, target: nb, selection: [nb] }).slice(0, 2)).toEqual([
      "ctx.openNested [@ctx.dblClick]",
      "ctx.cut [Ctrl+X]",
    ]);
  });

  it("shows the keymap's keys, several joined, and the fixed text for a removed binding", () => {
    const keymap = mergeKeymap(DEFAULT_KEYMAP, {
      "edit.paste": [{ key: "v", ctrl: true }, { key: "b", alt: true }],
      "edit.undo": null,
    });
    const canvas = menu({}, keymap);
    expect(canvas[0]).toBe("ctx.paste [Ctrl+V / Alt+B]");
    expect(canvas).toContain("ctx.undo [Ctrl+Z]");
    expect(canvas).toContain("ctx.redo [Ctrl+Shift+Z]");
  });

  it("names registry commands by their shortcut ids", () => {
    const full: ContextMenuTarget = { state: { x: 0, y: 0 }, target: undefined, selection: [sticky], starred: false, background: "grid" };
    const runs = contextMenuEntries(full, null).flatMap((e) => (e.kind === "item" && e.run.kind === "command" ? [e.run.id] : []));
    expect(runs).toContain("edit.delete");
    expect(runs).toContain("arrange.bringToFront");
    expect(runs).toContain("arrange.pack");
  });

  it("keys menus by the rounded pixel and node, and pulls a corner menu 8 px inside the window", () => {
    expect(contextMenuKey({ x: 10.4, y: 20.6, nodeId: "n" })).toBe("10:21:n");
    expect(contextMenuKey({ x: 10, y: 21 })).toBe("10:21:");
    expect(placeContextMenu({ x: 790, y: 590 }, { w: 200, h: 300 }, { w: 800, h: 600 })).toEqual({ left: 592, top: 292 });
    expect(placeContextMenu({ x: -5, y: 40 }, { w: 900, h: 100 }, { w: 800, h: 600 })).toEqual({ left: 8, top: 40 });
  });
});
