import { readdirSync, readFileSync, statSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";

const css = readFileSync(join(__dirname, "styles.css"), "utf8");

function block(selector: string): string {
  const at = css.indexOf(`\n${selector} {`);
  if (at < 0) throw new Error(`no rule for ${selector}`);
  return css.slice(at, css.indexOf("}", at));
}

function declared(selector: string): Map<string, string> {
  const out = new Map<string, string>();
  for (const m of block(selector).matchAll(/(--nookpane-[\w-]+)\s*:\s*([^;]+);/g)) out.set(m[1], m[2].trim());
  return out;
}

// Light and dark values of the themed tokens; null means the dark theme keeps the light value.
const TOKENS: Array<[string, string, string | null]> = [
  ["--nookpane-topbar-height", "40px", null],
  ["--nookpane-canvas-bg", "#f2f3f5", "#1d1d1d"],
  ["--nookpane-selection", "#3d5afe", "#7c93ff"],
  ["--nookpane-chrome-bg", "#ffffff", "#141414"],
  ["--nookpane-text", "#172b4d", "#e4e4e4"],
  ["--nookpane-accent", "#e6a700", "#ffc400"],
  ["--nookpane-overlay", "rgba(20, 22, 28, .32)", "rgba(0, 0, 0, .55)"],
  ["--nookpane-shadow-modal", "0 12px 40px rgba(9, 30, 66, .24)", "0 16px 48px rgba(0, 0, 0, .5)"],
  ["--nookpane-chrome-motion", ".14s", null],
  ["--nookpane-chrome-ease", "cubic-bezier(.22, 1, .36, 1)", null],
];

describe("style sheet", () => {
  it("defines the tokens on the root and switches the themed ones for dark", () => {
    const light = declared(":root");
    const dark = declared(':root[data-theme="dark"]');
    for (const [name, lightValue, darkValue] of TOKENS) {
      expect(light.get(name), name).toBe(lightValue);
      expect(dark.get(name), name).toBe(darkValue ?? undefined);
    }
    // Every token the dark block overrides exists in the light block too.
    expect([...dark.keys()].filter((k) => !light.has(k))).toEqual([]);
    expect(block(':root[data-theme="dark"]')).toContain("color-scheme: dark");
  });

  it("resolves every token that the sheet and the components use", () => {
    const defined = declared(":root");
    const sources = [css];
    const walk = (dir: string) => {
      for (const name of readdirSync(dir)) {
        const path = join(dir, name);
        if (statSync(path).isDirectory()) walk(path);
        else if (/\.tsx?$/.test(name) && !name.includes(".test.")) sources.push(readFileSync(path, "utf8"));
      }
    };
    walk(__dirname);
    const used = new Set(sources.flatMap((s) => [...s.matchAll(/var\((--nookpane-[\w-]+)/g)].map((m) => m[1])));
    expect([...used].filter((name) => !defined.has(name))).toEqual([]);
  });

  it.each([
    [".nookpane-canvas-host", 1],
    [".nookpane-leftbar", 2],
    [".nookpane-sel-toolbar", 8],
    [".nookpane-ctx-menu", 21],
    [".nookpane-viewslot-hold", 39],
    [".nookpane-toast", 40],
    [".nookpane-settings-overlay", 80],
    [".nookpane-topbar", 90],
    [".nookpane-modal-backdrop", 100],
    [".nookpane-nookpane-menu", 120],
    [".nookpane-update-backdrop", 140],
    [".nookpane-about-backdrop", 150],
  ])("stacks %s at %i", (selector, z) => {
    expect(block(selector)).toMatch(new RegExp(`z-index: ${z};`));
  });

  it("cuts every animation and transition short when reduced motion is asked for", () => {
    const at = css.indexOf("@media (prefers-reduced-motion: reduce)");
    expect(at).toBeGreaterThan(0);
    const rule = css.slice(at, css.indexOf("}", at));
    expect(rule).toContain("animation-duration: .01ms !important");
    expect(rule).toContain("transition-duration: .01ms !important");
    expect(rule).toContain("animation-iteration-count: 1 !important");
  });
});
