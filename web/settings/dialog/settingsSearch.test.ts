import { describe, expect, it } from "vitest";
import { t } from "../messages";
import { lodChange, normalizeColorText, pickerColor } from "./fieldValues";
import { sectionAfterSearch, visibleSections, type SettingsSectionId } from "./settingsSearch";

describe("settings search", () => {
  const en = (key: string) => t("en", key);
  const zh = (key: string) => t("zh-CN", key);

  it.each<[string, (key: string) => string, SettingsSectionId[]]>([
    ["", en, ["general", "appearance", "ai", "keyboard"]],
    ["   ", en, ["general", "appearance", "ai", "keyboard"]],
    ["shortcut", en, ["keyboard"]],
    ["password", en, []],
    ["  THEME ", en, ["appearance"]],
    ["gemini", en, ["ai"]],
    ["deepseek", en, []],
    ["语言", en, ["general"]],
    // Labels and descriptions match in the language shown.
    ["键盘", zh, ["keyboard"]],
    ["键盘", en, []],
    ["key", en, ["ai", "keyboard"]],
  ])("%j leaves %j", (query, tr, expected) => {
    expect(visibleSections(query, tr).map((s) => s.id)).toEqual(expected);
  });

  it("keeps the current section while it is visible, else takes the first visible, and stays put when none is", () => {
    const sections = (query: string) => visibleSections(query, en);
    expect(sectionAfterSearch("general", sections("shortcut"))).toBe("keyboard");
    expect(sectionAfterSearch("keyboard", sections("key"))).toBe("keyboard");
    expect(sectionAfterSearch("appearance", sections("key"))).toBe("ai");
    expect(sectionAfterSearch("ai", sections("nothing like this"))).toBe("ai");
  });
});

describe("typed field values", () => {
  it.each([
    ["#abc", "#AABBCC"],
    ["abc", "#AABBCC"],
    [" #a1B2c3 ", "#A1B2C3"],
    ["a1b2c3", "#A1B2C3"],
    ["abc1", null],
    ["#abcd", null],
    ["#ggg", null],
    ["", null],
    ["red", null],
  ])("colour text %j reads as %j", (text, expected) => {
    expect(normalizeColorText(text)).toBe(expected);
  });

  it("gives the picker a lower-case colour, black for anything else", () => {
    expect(pickerColor("#AABBCC")).toBe("#aabbcc");
    expect(pickerColor("#abc")).toBe("#aabbcc");
    expect(pickerColor("rgba(0,0,0,.5)")).toBe("#000000");
  });

  const current = { charPct: 20, rowPct: 10 };
  it.each<[Parameters<typeof lodChange>[0], string, string, ReturnType<typeof lodChange>]>([
    ["char", "150", "10", { charPct: 150, rowPct: 10 }],
    ["char", "35", "", { charPct: 35, rowPct: 10 }],
    ["char", "35", "x", { charPct: 35, rowPct: 10 }],
    ["row", "4", "30", { charPct: 30, rowPct: 4 }],
    ["row", "", "30", null],
    ["row", "  ", "30", null],
    ["row", "abc", "30", null],
  ])("%s field typed %j beside %j stores %j", (field, typed, other, expected) => {
    expect(lodChange(field, typed, other, current)).toEqual(expected);
  });
});
