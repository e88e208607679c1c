// @vitest-environment happy-dom
// The settings and About dialogs as the application root opens them from the top bar.
import { act } from "react";
import { afterAll, beforeEach, describe, expect, it, vi } from "vitest";
import { BoardEditor } from "../board";
import { contentPaletteWithOverrides } from "../board/palette";
import { APP_SETTINGS_KEY, loadAppSettings, resetSettingsSessionForTests } from "../settings/appSettings";
import { App } from "./App";
import { ABOUT_SITE_URL, openAboutSite } from "./about/aboutSite";
import { getActiveOverlay, resetOverlaysForTests } from "./overlays";
import { mountEachTest, renderInLocale, root } from "../testing/mount";
import { AppSettingsDialog } from "./AppSettingsDialog";

mountEachTest();

// The root starts loading the canvas's texture cache once it has mounted; the file ends only once that has arrived.
afterAll(async () => {
  await import("../canvas/media/textureCache");
});

beforeEach(() => {
  localStorage.clear();
  localStorage.setItem(APP_SETTINGS_KEY, JSON.stringify({ locale: "en" }));
  resetSettingsSessionForTests();
  resetOverlaysForTests();
});

const q = <T extends Element = HTMLElement>(sel: string) => document.querySelector(sel) as T | null;
const click = (el: Element | null) => act(() => (el as HTMLElement).click());
const menuItem = (label: string) => [...document.querySelectorAll(".nookpane-menu-item")].find((e) => e.textContent?.includes(label)) ?? null;

describe("settings and About from the top bar", () => {
  it("opens the settings as the 'settings' overlay, applies and stores a theme at once, and closes", () => {
    act(() => root.render(<App />));
    click(q(".nookpane-topbar-settings"));
    expect(q(".nookpane-settings-shell")).not.toBeNull();
    expect(getActiveOverlay()).toBe("settings");
    expect(q(".nookpane-topbar-settings")!.getAttribute("aria-pressed")).toBe("true");
    click([...document.querySelectorAll("[data-settings-nav]")].find((e) => e.textContent === "Appearance")!);
    click(q('[data-settings-theme="dark"]'));
    expect(document.documentElement.getAttribute("data-theme")).toBe("dark");
    expect(JSON.parse(localStorage.getItem(APP_SETTINGS_KEY)!).theme).toBe("dark");
    click(q(".nookpane-settings-close"));
    expect(q(".nookpane-settings-shell")).toBeNull();
    expect(getActiveOverlay()).toBeNull();
  });

  it("saves the AI page into the stored settings, keeping the rest of the record and the key out of it", async () => {
    localStorage.setItem(APP_SETTINGS_KEY, JSON.stringify({ locale: "en", showFileNames: false, agentView: { program: "/opt/agent" } }));
    act(() => root.render(<App />));
    click(q(".nookpane-topbar-settings"));
    click(q('[data-settings-nav="ai"]'));
    const setValue = (label: string, value: string) =>
      act(() => {
        const input = q<HTMLInputElement>(`input[aria-label="${label}"]`)!;
        Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(input, value);
        input.dispatchEvent(new Event("input", { bubbles: true }));
      });
    setValue("Model", "  deepseek-chat ");
    setValue("API Key", "sk-secret");
    click(q(".nookpane-settings-foot .nookpane-btn-primary"));
    await act(async () => {});
    expect(q(".nookpane-settings-shell")).toBeNull();
    expect(q('[data-testid="status"]')!.textContent).toBe("Settings saved to this device");
    const stored = JSON.parse(localStorage.getItem(APP_SETTINGS_KEY)!);
    expect(stored.app.model).toBe("deepseek-chat");
    expect(stored.showFileNames).toBe(false);
    expect(stored.agentView.program).toBe("/opt/agent");
    expect(localStorage.getItem(APP_SETTINGS_KEY)).not.toContain("sk-secret");
  });

  it("opening About closes the settings, and Escape closes About", () => {
    vi.useFakeTimers();
    try {
      act(() => root.render(<App />));
      click(q(".nookpane-topbar-settings"));
      click(q(".nookpane-brand"));
      click(menuItem("About"));
      expect(q(".nookpane-settings-shell")).toBeNull();
      expect(getActiveOverlay()).toBe("about");
      expect(q("[data-about-version]")!.getAttribute("data-about-version")).toBe("0.2.3");
      act(() => void window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", cancelable: true })));
      act(() => vi.advanceTimersByTime(200));
      expect(q("[data-about-dialog]")).toBeNull();
      expect(getActiveOverlay()).toBeNull();
    } finally {
      vi.useRealTimers();
    }
  });
});

describe("opening the product's site", () => {
  it("tells how it went, trying the plain opener once more when the first way fails", async () => {
    const toast = vi.fn();
    const open = vi.spyOn(window, "open").mockImplementation(() => null);
    await openAboutSite(toast);
    expect(open).toHaveBeenCalledWith(ABOUT_SITE_URL, "_blank", "noopener,noreferrer");
    expect(toast).toHaveBeenLastCalledWith("about.opened");
    open.mockImplementation(() => {
      throw new Error("blocked");
    });
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    await openAboutSite(toast);
    warn.mockRestore();
    open.mockRestore();
    expect(toast).toHaveBeenLastCalledWith("about.openFailed", "error");
  });
});

describe("saving the AI page with a board shown", () => {
  it("writes the board's fields into its metadata without the key, and an unchanged save leaves the board alone", () => {
    const editor = new BoardEditor();
    const changes: unknown[] = [];
    const status = vi.fn();
    const settings = { ...loadAppSettings(), activeScope: "file" as const, app: { ...loadAppSettings().app, apiKey: "sk-app" } };
    const render = () =>
      renderInLocale(
        <AppSettingsDialog settings={settings} changeSettings={(c) => changes.push(c)} editor={editor} boardShown boardPath="/boards/x.nook"
          contentPalette={contentPaletteWithOverrides("light", {})} alwaysOnTop={false} onToggleAlwaysOnTop={() => {}} version="0.2.3"
          update={{ latestVersion: null, checking: false, checkNow: () => {} }} setStatus={status} onClose={() => {}} />,
      );
    render();
    click(q('[data-settings-nav="ai"]'));
    click(q('[data-ai-preset="deepseek"]'));
    click(q(".nookpane-settings-foot .nookpane-btn-primary"));
    expect(editor.getMeta().settings).toEqual({ baseUrl: "https://api.deepseek.com", model: "deepseek-chat", maxContextChars: 32000 });
    expect(status).toHaveBeenCalledWith("Settings updated (press Ctrl+S for the file side; API key stays in the app)");
    expect(changes).toEqual([{ kind: "ai", activeScope: "file", app: settings.app }]);
    const rev = editor.docRev;
    render();
    click(q(".nookpane-settings-foot .nookpane-btn-primary"));
    expect(editor.docRev).toBe(rev);
  });
});
