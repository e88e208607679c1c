import { describe, expect, it } from "vitest";
import { NO_FLYOUTS, normalizeWebAddress, presetWidthFromInput, pressToolButton, type ButtonOutcome, type Flyouts, type ToolbarButton } from "./toolbarRules";

const open = (...names: (keyof Flyouts)[]): Flyouts => ({ ...NO_FLYOUTS, ...Object.fromEntries(names.map((n) => [n, true])) });
const all = open("sticky", "shapes", "pen", "frames", "web");

describe("left toolbar buttons", () => {
  it.each<[string, ToolbarButton, string, Flyouts, boolean, ButtonOutcome]>([
    ["Select from the pen gives select, not hand", "select", "pen", open("pen"), false, { tool: "select", flyouts: NO_FLYOUTS }],
    ["Select again gives hand", "select", "select", NO_FLYOUTS, false, { tool: "hand", flyouts: NO_FLYOUTS }],
    ["Select from hand gives select", "select", "hand", all, false, { tool: "select", flyouts: NO_FLYOUTS }],
    ["Sticky opens its palette and keeps the web form", "sticky", "select", open("shapes", "pen", "frames", "web"), false,
      { tool: "sticky", flyouts: open("sticky", "web") }],
    ["Text closes everything", "text", "shape", all, false, { tool: "text", flyouts: NO_FLYOUTS }],
    ["Code closes everything", "code", "select", open("web"), false, { tool: "code", flyouts: NO_FLYOUTS }],
    ["Shapes with the menu closed opens it and picks the shape tool", "shapes", "select", open("sticky", "web"), false,
      { tool: "shape", flyouts: open("shapes", "web") }],
    ["Shapes with the menu open closes it and keeps the tool", "shapes", "connector", open("shapes"), false, { flyouts: NO_FLYOUTS }],
    ["Pen keeps the highlighter when it opens the tray", "pen", "highlighter", open("web"), false, { tool: "highlighter", flyouts: open("pen") }],
    ["Pen keeps the precision eraser", "pen", "precisionEraser", NO_FLYOUTS, false, { tool: "precisionEraser", flyouts: open("pen") }],
    ["Pen from select gives the pen", "pen", "select", open("frames"), false, { tool: "pen", flyouts: open("pen") }],
    ["Pen with the tray open closes it and keeps the tool", "pen", "eraser", open("pen"), false, { flyouts: NO_FLYOUTS }],
    ["Frame with a selection frames it without the menu", "frame", "select", open("frames", "sticky"), true,
      { flyouts: NO_FLYOUTS, action: "frameAroundSelection" }],
    ["Frame without a selection opens the menu", "frame", "select", open("web"), false, { tool: "frame", flyouts: open("frames", "web") }],
    ["Frame with its menu open closes it", "frame", "frame", open("frames"), false, { flyouts: NO_FLYOUTS }],
    ["Kanban leaves tool and flyouts alone", "kanban", "pen", open("pen"), true, { flyouts: open("pen"), action: "addKanban" }],
    ["Web with the form closed opens it", "web", "sticky", open("sticky"), false, { flyouts: open("web") }],
    ["Web with the form open closes it", "web", "select", open("web"), false, { flyouts: NO_FLYOUTS }],
    ["Image closes everything and asks for a file", "image", "shape", all, false, { flyouts: NO_FLYOUTS, action: "pickImage" }],
    ["Video closes everything and asks for a file", "video", "select", open("web"), false, { flyouts: NO_FLYOUTS, action: "pickVideo" }],
  ])("%s", (_name, button, tool, flyouts, canFrameSelection, expected) => {
    expect(pressToolButton(button, { tool, flyouts, canFrameSelection })).toEqual(expected);
  });
});

describe("typed values", () => {
  it.each([
    ["0", 1],
    ["100", 64],
    ["", 1],
    ["abc", 1],
    ["12", 12],
    ["-5", 1],
  ])("preset width %j → %i", (text, width) => {
    expect(presetWidthFromInput(text)).toBe(width);
  });

  it.each([
    ["example.com", { kind: "ok", url: "https://example.com" }],
    ["  HTTP://x.y/a  ", { kind: "ok", url: "HTTP://x.y/a" }],
    ["https://example.com/path?q=1", { kind: "ok", url: "https://example.com/path?q=1" }],
    ["   ", { kind: "empty" }],
    ["http://", { kind: "invalid" }],
    ["exa mple.com", { kind: "invalid" }],
  ])("web address %j", (text, expected) => {
    expect(normalizeWebAddress(text)).toEqual(expected);
  });
});
