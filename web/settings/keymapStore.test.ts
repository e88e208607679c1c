// @vitest-environment happy-dom
import { beforeEach, describe, expect, it } from "vitest";
import {
  KEYMAP_KEY,
  getEffectiveKeymap,
  getKeymapOverrides,
  resetKeymapStoreForTests,
  resetShortcutBinding,
  setShortcutBinding,
  setShortcutBindingReplacingConflicts,
  subscribeKeymap,
} from "./keymapStore";
import { FORMER_NAME } from "./appSettings";
import { DEFAULT_KEYMAP, type Keymap } from "./shortcutBindings";

beforeEach(() => {
  localStorage.clear();
  resetKeymapStoreForTests();
});

const stored = () => JSON.parse(localStorage.getItem(KEYMAP_KEY) ?? "null");

describe("keymap overrides", () => {
  it("stores only the override and lays it over the defaults", () => {
    setShortcutBinding("tool.connector", { key: "k", ctrl: true });
    expect(stored()).toEqual({ "tool.connector": { key: "k", ctrl: true } });
    const keymap = getEffectiveKeymap();
    expect(keymap["tool.connector"]).toEqual({ key: "k", ctrl: true });
    expect({ ...keymap, "tool.connector": DEFAULT_KEYMAP["tool.connector"] }).toEqual(DEFAULT_KEYMAP);
    setShortcutBinding("edit.undo", null);
    expect("edit.undo" in getEffectiveKeymap()).toBe(false);
  });

  it("replaces conflicts in one write and tells subscribers in order, even for a reset that changes nothing", () => {
    const seen: string[] = [];
    const keymaps: Keymap[] = [];
    subscribeKeymap((k) => (seen.push("first"), keymaps.push(k)));
    const stop = subscribeKeymap(() => seen.push("second"));
    setShortcutBindingReplacingConflicts("tool.hand", { key: "l" }, ["arrange.lock", "tool.connector", "tool.hand"]);
    expect(stored()).toEqual({ "arrange.lock": null, "tool.connector": null, "tool.hand": { key: "l" } });
    expect(keymaps[0]["tool.hand"]).toEqual({ key: "l" });
    stop();
    resetShortcutBinding("file.save");
    expect(seen).toEqual(["first", "second", "first"]);
    resetShortcutBinding("tool.hand");
    expect(getKeymapOverrides()).toEqual({ "arrange.lock": null, "tool.connector": null });
  });

  it.each([
    ["a number", "42"],
    ["a text", '"x"'],
    ["a list", "[1]"],
    ["not JSON", "{oops"],
  ])("reads %s as no overrides and leaves it as stored", (_name, text) => {
    localStorage.setItem(KEYMAP_KEY, text);
    expect(getKeymapOverrides()).toEqual({});
    expect(localStorage.getItem(KEYMAP_KEY)).toBe(text);
  });

  it("drops the old plain-F frame binding on first read and rewrites the stored text", () => {
    localStorage.setItem(KEYMAP_KEY, JSON.stringify({ "tool.frame": { key: "f" }, "tool.pen": { key: "q" } }));
    expect(getKeymapOverrides()).toEqual({ "tool.pen": { key: "q" } });
    expect(stored()).toEqual({ "tool.pen": { key: "q" } });
  });

  it("takes over the overrides stored under the former product's key", () => {
    localStorage.setItem(`${FORMER_NAME}.keymap.v1`, JSON.stringify({ "tool.pen": { key: "q" } }));
    expect(getEffectiveKeymap()["tool.pen"]).toEqual({ key: "q" });
  });
});
