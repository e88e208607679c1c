import { describe, expect, it } from "vitest";
import { SHORTCUT_CATALOGUE } from "./shortcuts";
import {
  DEFAULT_KEYMAP,
  bindingFromEvent,
  bindingsEqual,
  eventMatchesAny,
  findBindingConflicts,
  formatBinding,
  formatBindings,
  isFixedShortcut,
  mergeKeymap,
  migrateFrameBinding,
  type KeyPress,
} from "./shortcutBindings";

const press = (key: string, mods: Partial<Omit<KeyPress, "key">> = {}): KeyPress => ({
  key,
  ctrlKey: false,
  shiftKey: false,
  altKey: false,
  metaKey: false,
  ...mods,
});

/** The first catalogue command whose default bindings match the press, as the dispatcher would try them. */
const commandFor = (e: KeyPress) => SHORTCUT_CATALOGUE.find((c) => eventMatchesAny(e, DEFAULT_KEYMAP[c.id]))?.id;

describe("shortcut bindings", () => {
  it("has a default for every catalogue command and only the temporary ink is fixed", () => {
    expect(Object.keys(DEFAULT_KEYMAP).sort()).toEqual(SHORTCUT_CATALOGUE.map((c) => c.id).sort());
    expect(SHORTCUT_CATALOGUE).toHaveLength(51);
    expect(SHORTCUT_CATALOGUE.filter((c) => isFixedShortcut(c.id)).map((c) => c.id)).toEqual(["tool.altTempInk"]);
  });

  it.each([
    ["Ctrl+Shift+Z is redo, never undo", press("Z", { ctrlKey: true, shiftKey: true }), "edit.redo"],
    ["Super+Z matches the Ctrl binding of undo", press("z", { metaKey: true }), "edit.undo"],
    ["Ctrl+S", press("s", { ctrlKey: true }), "file.save"],
    ["Caps Lock does not matter", press("S", { ctrlKey: true }), "file.save"],
    ["the keypad plus zooms in", press("+", { ctrlKey: true }), "view.zoomIn"],
    ["Ctrl+Shift+= produces + with Shift held and matches nothing", press("+", { ctrlKey: true, shiftKey: true }), undefined],
    ["Shift+Page Up", press("PageUp", { shiftKey: true }), "arrange.bringForward"],
    ["plain S with Ctrl held is not the shapes menu", press("s", { ctrlKey: true, altKey: true }), undefined],
    ["a letter of another layout matches no letter binding", press("ы"), undefined],
  ])("%s", (_name, e, expected) => {
    expect(commandFor(e)).toBe(expected);
  });

  it.each([
    [{ key: "k", alt: true, ctrl: true }, "Ctrl+Alt+K"],
    [{ key: "f5" }, "f5"],
    [{ key: "home", shift: true }, "Shift+home"],
    [{ key: " " }, " "],
    [{ key: "arrowleft", ctrl: true }, "Ctrl+←"],
    [{ key: "x", meta: true }, "Ctrl+X"],
  ])("shows %j as %s", (binding, text) => {
    expect(formatBinding(binding)).toBe(text);
  });

  it("joins a command's bindings and names an unbound one with the caller's text", () => {
    expect(formatBindings(DEFAULT_KEYMAP["edit.delete"], "None")).toBe("Delete / Backspace");
    expect(formatBindings(DEFAULT_KEYMAP["tool.frame"], "None")).toBe("None");
  });

  it("records Super as the primary modifier, so a Super chord conflicts with the Ctrl chord it matches", () => {
    const recorded = bindingFromEvent(press("Z", { metaKey: true }));
    expect(recorded).toEqual({ key: "z", ctrl: true });
    expect(findBindingConflicts("tool.hand", recorded, DEFAULT_KEYMAP)).toEqual(["edit.undo"]);
    expect(bindingsEqual({ key: "z", meta: true }, { key: "z", ctrl: true })).toBe(true);
    expect(bindingsEqual({ key: "z", ctrl: true }, { key: "z", ctrl: true, shift: true })).toBe(false);
  });

  it("finds every other command on plain L", () => {
    expect(findBindingConflicts("tool.hand", { key: "L" }, DEFAULT_KEYMAP)).toEqual(["arrange.lock", "tool.connector"]);
    expect(findBindingConflicts("arrange.lock", { key: "l" }, DEFAULT_KEYMAP)).toEqual(["tool.connector"]);
  });

  it("merges overrides: null unbinds, an empty list keeps an unbound entry, undefined is skipped", () => {
    const merged = mergeKeymap(DEFAULT_KEYMAP, { "tool.frame": null, "tool.hand": [], "tool.pen": undefined, "tool.text": { key: "k", ctrl: true } });
    expect("tool.frame" in merged).toBe(false);
    expect(merged["tool.hand"]).toEqual([]);
    expect(merged["tool.pen"]).toEqual({ key: "p" });
    expect(merged["tool.text"]).toEqual({ key: "k", ctrl: true });
    expect(DEFAULT_KEYMAP["tool.frame"]).toEqual([]);
  });

  it.each([
    [{ "tool.frame": { key: "F" } }, {}],
    [{ "tool.frame": [{ key: "f" }], "selection.focus": { key: "f" } }, { "selection.focus": { key: "f" } }],
    [{ "tool.frame": { key: "f" }, "selection.focus": { key: "g" } }, "unchanged"],
    [{ "tool.frame": [{ key: "f" }, { key: "g" }] }, "unchanged"],
    [{ "tool.frame": { key: "f", shift: true } }, "unchanged"],
    [{ "tool.frame": { key: "f" }, "selection.focus": null }, "unchanged"],
  ])("migrates the old frame binding %j", (overrides, expected) => {
    expect(migrateFrameBinding(overrides)).toEqual(expected === "unchanged" ? overrides : expected);
  });
});
