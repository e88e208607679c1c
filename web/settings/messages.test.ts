import { readdirSync, readFileSync, statSync } from "node:fs";
import { join, relative } from "node:path";
import { describe, expect, it } from "vitest";
import { MESSAGES, formatMessage, resolveDefaultLocale, t } from "./messages";
import { SHORTCUT_CATALOGUE, SHORTCUT_CATEGORIES } from "./shortcuts";
import { PHASE_LABEL_KEYS } from "../agents/panelController";
import { GRANULARITY_LABEL_KEYS, STEP_LABEL_KEYS } from "../agents/steps";

const en = MESSAGES.en;
const zh = MESSAGES["zh-CN"];

describe("catalogue completeness", () => {
  it("has the same keys in both languages, apart from the English-only video shortcut texts", () => {
    const enOnly = Object.keys(en).filter((k) => !(k in zh));
    const zhOnly = Object.keys(zh).filter((k) => !(k in en));
    expect(enOnly.sort()).toEqual(["shortcut.tool.video.description", "shortcut.tool.video.label"]);
    expect(zhOnly).toEqual([]);
    for (const [key, text] of Object.entries(zh)) expect(text.trim(), key).not.toBe("");
  });

  it("never has a Chinese placeholder that the English text and its callers lack", () => {
    const names = (text: string) => new Set([...text.matchAll(/\{([A-Za-z0-9_]+)\}/g)].map((m) => m[1]));
    const stray = Object.keys(zh).filter((k) => [...names(zh[k])].some((n) => !names(en[k]).has(n)));
    expect(stray).toEqual([]);
  });

  it("holds every member of the composed families", () => {
    // The 17 node kinds of the board model.
    const nodeKinds = ["sticky", "shape", "text", "code", "frame", "image", "video", "pdf", "fileLink", "nestedBoard",
      "web", "connector", "drawing", "kanbanBoard", "kanbanGroup", "kanbanCard", "agentRun"];
    const caps = ["none", "roundedArrow", "arcArrow", "openArrow", "filledArrow", "arrow", "filledRhombus", "rhombus",
      "filledCircle", "circle", "erdOne", "erdMany", "erdOneOrMany", "erdOnlyOne", "erdZeroOrMany", "erdZeroOrOne",
      "triangle", "diamond", "filledDiamond", "bar"];
    const families: string[] = [
      ...SHORTCUT_CATEGORIES.map((c) => `settings.keyboard.cat.${c}`),
      ...nodeKinds.map((k) => `outline.type.${k}`),
      ...["left", "center", "right", "top", "middle", "bottom"].map((a) => `ctx.align.${a}`),
      ...caps.map((c) => `sel.cap.${c}`),
      ...["solid", "dashed", "dotted"].map((d) => `sel.dash.${d}`),
      ...["straight", "elbow", "bezier"].map((p) => `sel.path.${p}`),
      ...["rect", "ellipse", "sticky", "text"].map((i) => `sel.insert.${i}`),
      ...["r", "g", "b", "a"].map((c) => `sel.channel.${c}`),
      ...[1, 2, 4, 8].map((s) => `export.scale.x${s}`),
      ...["vid", "pdf", "psd"].flatMap((f) => ["askMany", "tooLarge", "boardBudget"].map((m) => `${f}.${m}`)),
      ...SHORTCUT_CATALOGUE.flatMap((c) => [`shortcut.${c.id}.label`, `shortcut.${c.id}.description`]),
      ...Object.values(PHASE_LABEL_KEYS),
      ...Object.values(STEP_LABEL_KEYS),
      ...Object.values(GRANULARITY_LABEL_KEYS),
    ];
    expect(families.filter((k) => !(k in en))).toEqual([]);
    expect(families.filter((k) => !(k in zh) && !k.startsWith("shortcut.tool.video."))).toEqual([]);
    expect(SHORTCUT_CATALOGUE).toHaveLength(51);
  });

  it("knows every literal key that the front end looks up", () => {
    const webRoot = join(__dirname, "..");
    const files: string[] = [];
    const walk = (dir: string) => {
      for (const name of readdirSync(dir)) {
        const path = join(dir, name);
        if (statSync(path).isDirectory()) walk(path);
        else if (/\.tsx?$/.test(name) && !/\.test\.tsx?$/.test(name)) files.push(path);
      }
    };
    walk(webRoot);
    // t("key"), t(locale, "key"), and the key props the components take (labelKey="…", titleKey: "…").
    const uses = [
      /\bt\(\s*(?:[A-Za-z_.]+\s*,\s*)?["'`]([a-z][A-Za-z0-9]*(?:\.[A-Za-z0-9_]+)+)["'`]/g,
      /\b[a-z]\w*Key\s*[:=]\s*\{?\s*["']([a-z][A-Za-z0-9]*(?:\.[A-Za-z0-9_]+)+)["']/g,
    ];
    const unknown: string[] = [];
    for (const file of files) {
      const text = readFileSync(file, "utf8");
      for (const pattern of uses) {
        for (const m of text.matchAll(pattern)) {
          if (!(m[1] in en)) unknown.push(`${relative(webRoot, file)}: ${m[1]}`);
        }
      }
    }
    expect(unknown).toEqual([]);
  });
});

describe("t", () => {
  it.each([
    ["zh-CN", "viewSlot.marked", { slot: 3 }, "已标记视角 3"],
    ["en", "viewSlot.marked", { slot: 3 }, "Marked view 3"],
    ["en", "viewSlot.marked", undefined, "Marked view {slot}"],
    ["zh-CN", "shortcut.tool.video.label", undefined, "Insert video"],
    ["fr", "save.saved", undefined, "Saved"],
    ["en", "no.such.key", { x: 1 }, "no.such.key"],
    ["en", "settings.keyboard.conflict", { chord: "Ctrl+S", names: "Save" }, "Ctrl+S is used by Save. Replace those bindings?"],
    ["en", "settings.keyboard.conflict", { chord: "Ctrl+S" }, "Ctrl+S is used by {names}. Replace those bindings?"],
    ["zh-CN", "tabs.untitled", undefined, "未命名看板"],
    ["en", "pro.history.preview", { seq: 4 }, "Previewing v4"],
  ] as const)("%s %s %j → %s", (locale, key, params, expected) => {
    expect(t(locale, key, params)).toBe(expected);
  });

  it("fills placeholders as written", () => {
    expect(formatMessage("{a}-{a}-{b_1}-{c}", { a: 0, b_1: "x" })).toBe("0-0-x-{c}");
    expect(formatMessage("{n} {m}", { n: 1.5, m: null })).toBe("1.5 null");
    expect(formatMessage("{toString}", {})).toBe("{toString}");
    expect(formatMessage("{ a }", { a: 1 })).toBe("{ a }");
  });
});

describe("resolveDefaultLocale", () => {
  it.each([
    ["zh-Hant-TW", "zh-CN"],
    ["ZH", "zh-CN"],
    ["zh", "zh-CN"],
    ["zhx", "en"],
    ["en-GB", "en"],
    ["ja", "en"],
    ["", "en"],
    [null, "en"],
  ])("%s gives %s", (language, expected) => {
    expect(resolveDefaultLocale(language)).toBe(expected);
  });
});
