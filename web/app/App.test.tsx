// @vitest-environment happy-dom
import { act } from "react";
import { createRoot } from "react-dom/client";
import type { Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { currentContentPalette } from "../board";
import { APP_SETTINGS_KEY, loadAppSettings, resetSettingsSessionForTests } from "../settings/appSettings";
import type { AppSettings } from "../settings/appSettings";
import { App, primeStartupSettings } from "./App";
import { applySettingsChange } from "./settingsChanges";
import type { SettingsChange } from "./settingsChanges";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let host: HTMLDivElement;
let root: Root | null = null;

beforeEach(() => {
  localStorage.clear();
  resetSettingsSessionForTests();
  document.documentElement.removeAttribute("data-theme");
  host = document.createElement("div");
  document.body.appendChild(host);
});

afterEach(() => {
  if (root) act(() => root!.unmount());
  root = null;
  host.remove();
});

function mount() {
  root = createRoot(host);
  act(() => root!.render(<App />));
}

describe("App", () => {
  it("puts the stored dark theme and its palette on the page before React renders", () => {
    localStorage.setItem(APP_SETTINGS_KEY, JSON.stringify({ theme: "dark", locale: "en", contentSlotOverrides: { "role:shapeFill": "#123456" } }));
    primeStartupSettings();
    expect(document.documentElement.getAttribute("data-theme")).toBe("dark");
    expect(document.documentElement.style.getPropertyValue("color-scheme")).toBe("dark");
    expect(currentContentPalette().shapeFill).toBe("#123456");
    mount();
    expect(document.documentElement.getAttribute("data-theme")).toBe("dark");
  });

  it("shows its texts in the stored language and sets the page language", () => {
    localStorage.setItem(APP_SETTINGS_KEY, JSON.stringify({ locale: "zh-CN" }));
    mount();
    expect(host.querySelector('[data-testid="status"]')!.textContent).toBe("就绪");
    expect(document.documentElement.lang).toBe("zh-CN");
    act(() => root!.unmount());
    localStorage.setItem(APP_SETTINGS_KEY, JSON.stringify({ locale: "en" }));
    root = createRoot(host);
    act(() => root!.render(<App />));
    expect(host.querySelector('[data-testid="status"]')!.textContent).toBe("Ready");
    expect(document.documentElement.lang).toBe("en");
  });
});

describe("settings changes", () => {
  const base = (): AppSettings => ({ ...loadAppSettings(), showFileNames: false, theme: "dark" });
  const cases: Array<[string, SettingsChange, Partial<AppSettings>]> = [
    ["locale", { kind: "locale", locale: "zh-CN" }, { locale: "zh-CN" }],
    ["level of detail", { kind: "lod", charPct: 1.4, rowPct: 250 }, { lodCharPct: 2, lodRowPct: 100 }],
    ["white text in the dark theme is stored black", { kind: "slotColor", slot: "role:text", color: "#ffffff" }, { contentSlotOverrides: { "role:text": "#000000" } }],
    ["a swatch colour as given", { kind: "slotColor", slot: "swatch:Light Yellow", color: "#ABCDEF" }, { contentSlotOverrides: { "swatch:Light Yellow": "#ABCDEF" } }],
    ["AI save keeps the rest", { kind: "ai", activeScope: "file", app: { baseUrl: "https://x.test", apiKey: "k", model: "m", maxContextChars: 2000 } }, { activeScope: "file", showFileNames: false }],
  ];
  it.each(cases)("%s", (_label, change, expected) => {
    const before = base();
    const after = applySettingsChange(before, change);
    expect(after).toMatchObject(expected);
    expect(after.agentView).toEqual(before.agentView);
    expect(after.theme).toBe("dark");
  });

  it("restores a slot without touching the others", () => {
    const s = { ...base(), contentSlotOverrides: { "role:pen:0": "#111111", "role:pen:1": "#222222" } };
    expect(applySettingsChange(s, { kind: "slotRestore", slot: "role:pen:0" }).contentSlotOverrides).toEqual({ "role:pen:1": "#222222" });
    expect(s.contentSlotOverrides).toEqual({ "role:pen:0": "#111111", "role:pen:1": "#222222" });
  });
});
