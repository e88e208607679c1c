// @vitest-environment happy-dom
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AI_PRESETS, DEFAULT_AI_SETTINGS } from "../../ai/settings";
import { contentPaletteWithOverrides } from "../../board/palette";
import { peekConfirm, resetConfirmForTests, settleConfirm } from "../../app/confirm";
import { handleOverlayEscape, openOverlay, resetOverlaysForTests } from "../../app/overlays";
import { host, mountEachTest, renderInLocale } from "../../testing/mount";
import { getEffectiveKeymap, resetKeymapStoreForTests } from "../keymapStore";
import { SettingsDialog, type SettingsDialogProps } from "./SettingsDialog";
import { SECURE_BOARD_EVENT } from "./GeneralSettingsSection";

mountEachTest();

beforeEach(() => {
  localStorage.clear();
  resetKeymapStoreForTests();
  resetOverlaysForTests();
  resetConfirmForTests();
});

function props(over: Partial<SettingsDialogProps> = {}): SettingsDialogProps {
  return {
    preferredScope: "app",
    effectiveScope: "app",
    fileScopeAvailable: false,
    appFields: { ...DEFAULT_AI_SETTINGS, apiKey: "sk-test" },
    fileFields: { ...DEFAULT_AI_SETTINGS, apiKey: "sk-test" },
    presets: AI_PRESETS,
    alwaysOnTop: false,
    onToggleAlwaysOnTop: vi.fn(),
    topBarAutoHide: false,
    onToggleTopBarAutoHide: vi.fn(),
    lodCharPct: 20,
    lodRowPct: 10,
    onLodChange: vi.fn(),
    currentVersion: "0.2.3",
    latestVersion: null,
    checkingUpdate: false,
    onCheckUpdate: vi.fn(),
    locale: "en",
    onLocaleChange: vi.fn(),
    theme: "light",
    onThemeChange: vi.fn(),
    background: "grid",
    onBackgroundChange: vi.fn(),
    contentPalette: contentPaletteWithOverrides("light", {}),
    slotOverrides: {},
    onSlotColor: vi.fn(),
    onSlotRestore: vi.fn(),
    onCancel: vi.fn(),
    onSave: vi.fn(),
    ...over,
  };
}

const render = (p: SettingsDialogProps) => {
  renderInLocale(<SettingsDialog {...p} />);
  return p;
};
const q = <T extends Element = HTMLElement>(sel: string) => host.querySelector(sel) as T | null;
const all = (sel: string) => [...host.querySelectorAll(sel)];
const texts = (sel: string) => all(sel).map((e) => e.textContent);
const click = (el: Element | null) => act(() => (el as HTMLElement).click());
const setValue = (input: HTMLInputElement | HTMLSelectElement, value: string) =>
  act(() => {
    const proto = input instanceof HTMLSelectElement ? HTMLSelectElement.prototype : HTMLInputElement.prototype;
    Object.getOwnPropertyDescriptor(proto, "value")!.set!.call(input, value);
    input.dispatchEvent(new Event(input instanceof HTMLSelectElement ? "change" : "input", { bubbles: true }));
  });
const blur = (el: HTMLElement) => act(() => el.blur());
const key = (target: EventTarget, k: string, init: KeyboardEventInit = {}) => {
  const e = new KeyboardEvent("keydown", { key: k, bubbles: true, cancelable: true, ...init });
  act(() => void target.dispatchEvent(e));
  return e;
};
const search = (text: string) => setValue(q<HTMLInputElement>(".nookpane-settings-search")!, text);
const section = () => q("[data-settings-section]")?.getAttribute("data-settings-section");
const nav = (id: string) => q(`[data-settings-nav="${id}"]`);
const cardTitles = () => texts(".nookpane-settings-card-title");

describe("settings search", () => {
  it("narrows the navigation and switches to the one section left", () => {
    render(props());
    search("shortcut");
    expect(texts(".nookpane-settings-nav-item")).toEqual(["Keyboard"]);
    expect(section()).toBe("keyboard");
  });

  it("with nothing matching keeps the section and says so in both places", () => {
    render(props());
    click(nav("appearance"));
    search("zzzz");
    expect(q(".nookpane-settings-nav-empty")?.textContent).toBe("No matching sections");
    expect(section()).toBe("appearance");
    expect(q(".nookpane-settings-empty")?.textContent).toBe("No settings match your search.");
  });

  it("shows only the matching cards of the current section", () => {
    render(props());
    search("password");
    expect(all(".nookpane-settings-nav-item")).toHaveLength(0);
    expect(section()).toBe("general");
    expect(cardTitles()).toEqual(["Board password"]);
    expect(q(".nookpane-settings-empty")).toBeNull();
  });

  it("filters the colour groups of the appearance section one by one", () => {
    render(props());
    click(nav("appearance"));
    search("highlighter");
    expect(all("[data-appearance-group]").map((g) => g.getAttribute("data-appearance-group"))).toEqual(["highlighters"]);
    expect(all("[data-settings-theme]")).toHaveLength(0);
  });
});

describe("general section", () => {
  it("writes each control through its callback", () => {
    const p = render(props({ checkingUpdate: false }));
    setValue(q<HTMLSelectElement>("select")!, "zh-CN");
    expect(p.onLocaleChange).toHaveBeenCalledWith("zh-CN");
    const toggles = all(".nookpane-settings-toggle") as HTMLElement[];
    expect(toggles.map((b) => b.textContent)).toEqual(["Off", "Off"]);
    click(toggles[0]);
    click(toggles[1]);
    expect(p.onToggleTopBarAutoHide).toHaveBeenCalledTimes(1);
    expect(p.onToggleAlwaysOnTop).toHaveBeenCalledTimes(1);
    click(q("[data-settings-check-update]"));
    expect(p.onCheckUpdate).toHaveBeenCalledTimes(1);
    const secured = vi.fn();
    window.addEventListener(SECURE_BOARD_EVENT, secured);
    click(q("[data-settings-security] button"));
    window.removeEventListener(SECURE_BOARD_EVENT, secured);
    expect(secured).toHaveBeenCalledTimes(1);
  });

  it("shows the versions and a busy button while a check runs", () => {
    render(props({ latestVersion: "0.3.0", checkingUpdate: true }));
    const card = q("[data-settings-update]")!;
    expect(card.getAttribute("data-current-version")).toBe("0.2.3");
    expect(card.getAttribute("data-latest-version")).toBe("0.3.0");
    expect(card.textContent).toContain("Current version v0.2.3 · Latest version v0.3.0");
    const button = q<HTMLButtonElement>("[data-settings-check-update]")!;
    expect(button.disabled).toBe(true);
    expect(button.textContent).toBe("Checking…");
  });

  it("stores a typed threshold with the other one, ignores blanks and shows the stored value again on blur", () => {
    const p = render(props());
    const [charField, rowField] = all('input[type="number"]') as HTMLInputElement[];
    act(() => charField.focus());
    setValue(charField, "150");
    expect(p.onLodChange).toHaveBeenLastCalledWith(150, 10);
    setValue(charField, "");
    expect(p.onLodChange).toHaveBeenCalledTimes(1);
    blur(charField);
    expect(charField.value).toBe("20");
    act(() => rowField.focus());
    setValue(rowField, "5");
    expect(p.onLodChange).toHaveBeenLastCalledWith(20, 5);
  });
});

describe("appearance section", () => {
  const slotRow = (slot: string) => q(`[data-slot="${slot}"]`)!;
  const hexField = (slot: string) => slotRow(slot).querySelector<HTMLInputElement>(".nookpane-appearance-hex")!;

  it("chooses theme and background", () => {
    const p = render(props({ background: "dots" }));
    click(nav("appearance"));
    expect(q('[data-settings-background="dots"]')!.classList.contains("active")).toBe(true);
    click(q('[data-settings-theme="dark"]'));
    click(q('[data-settings-background="blank"]'));
    expect(p.onThemeChange).toHaveBeenCalledWith("dark");
    expect(p.onBackgroundChange).toHaveBeenCalledWith("blank");
  });

  it("applies a typed colour once it reads as one and returns to the colour in force on blur", () => {
    const p = render(props());
    click(nav("appearance"));
    const field = hexField("role:shapeFill");
    const before = field.value;
    act(() => field.focus());
    setValue(field, "#ab");
    setValue(field, "#abc");
    expect(p.onSlotColor).toHaveBeenCalledTimes(1);
    expect(p.onSlotColor).toHaveBeenCalledWith("role:shapeFill", "#AABBCC");
    setValue(field, "abc1");
    expect(p.onSlotColor).toHaveBeenCalledTimes(1);
    blur(field);
    expect(field.value).toBe(before);
  });

  it("offers a restore only for a slot with an override, and labels pens and swatches", () => {
    const palette = contentPaletteWithOverrides("light", { "role:pen:1": "#123456" });
    const p = render(props({ contentPalette: palette, slotOverrides: { "role:pen:1": "#123456" } }));
    click(nav("appearance"));
    expect(all(".nookpane-appearance-restore")).toHaveLength(1);
    expect(slotRow("role:pen:1").querySelector(".nookpane-appearance-label")!.textContent).toBe("Pen 2");
    expect(slotRow("role:pen:1").querySelector<HTMLInputElement>('input[type="color"]')!.value).toBe("#123456");
    expect(slotRow("swatch:Light Yellow").querySelector(".nookpane-appearance-label")!.textContent).toBe("Light Yellow");
    click(slotRow("role:pen:1").querySelector(".nookpane-appearance-restore"));
    expect(p.onSlotRestore).toHaveBeenCalledWith("role:pen:1");
  });
});

describe("dialog keys and presses", () => {
  it("cancels on Escape and on a press around the dialog, not inside it", () => {
    const p = render(props());
    act(() => q<HTMLElement>(".nookpane-settings-shell")!.dispatchEvent(new MouseEvent("mousedown", { bubbles: true })));
    expect(p.onCancel).not.toHaveBeenCalled();
    act(() => q<HTMLElement>(".nookpane-settings-overlay")!.dispatchEvent(new MouseEvent("mousedown", { bubbles: true })));
    expect(p.onCancel).toHaveBeenCalledTimes(1);
    expect(key(document.body, "Escape").defaultPrevented).toBe(true);
    expect(p.onCancel).toHaveBeenCalledTimes(2);
  });

  it("focuses the search on Ctrl+F", () => {
    render(props());
    expect(key(document.body, "f", { ctrlKey: true }).defaultPrevented).toBe(true);
    expect(document.activeElement).toBe(q(".nookpane-settings-search"));
  });

  it("saves the AI draft on Ctrl+S only on the AI page, before the window's own keys see it", () => {
    const p = render(props());
    const later = vi.fn();
    window.addEventListener("keydown", later);
    key(document.body, "s", { ctrlKey: true });
    expect(p.onSave).not.toHaveBeenCalled();
    expect(later).toHaveBeenCalledTimes(1);
    click(nav("ai"));
    setValue(q<HTMLInputElement>('input[aria-label="Model"]')!, "deepseek-chat");
    key(document.body, "s", { metaKey: true });
    window.removeEventListener("keydown", later);
    expect(later).toHaveBeenCalledTimes(1);
    expect(p.onSave).toHaveBeenCalledWith({
      preferredScope: "app",
      appFields: { ...DEFAULT_AI_SETTINGS, apiKey: "sk-test", model: "deepseek-chat" },
      fileFields: { ...DEFAULT_AI_SETTINGS, apiKey: "" },
    });
  });
});

describe("AI section", () => {
  it("edits the file scope's fields, keeps the key in the app's and copies across", () => {
    const p = render(props({ fileScopeAvailable: true, preferredScope: "file", effectiveScope: "file" }));
    click(nav("ai"));
    expect(q(".nookpane-settings-card-desc")!.textContent).toContain("Non-secret fields write to the current board");
    click(q('[data-ai-preset="deepseek"]'));
    setValue(q<HTMLInputElement>('input[aria-label="API Key"]')!, "sk-new");
    setValue(q<HTMLInputElement>('input[aria-label="Max context chars"]')!, "0");
    click(q(".nookpane-settings-foot .nookpane-btn-primary"));
    const draft = vi.mocked(p.onSave).mock.calls[0][0];
    expect(draft.preferredScope).toBe("file");
    expect(draft.fileFields).toEqual({ baseUrl: "https://api.deepseek.com", model: "deepseek-chat", maxContextChars: 32000, apiKey: "" });
    expect(draft.appFields).toEqual({ ...DEFAULT_AI_SETTINGS, apiKey: "sk-new" });
  });

  it("says the file side is not in force while the board has no file", () => {
    const p = render(props({ fileScopeAvailable: false, preferredScope: "file", effectiveScope: "app" }));
    click(nav("ai"));
    expect(q(".nookpane-settings-card-desc")!.textContent).toContain("File storage unavailable");
    const copy = all(".nookpane-settings-ai-provider > button").at(-1) as HTMLButtonElement;
    expect(copy.disabled).toBe(true);
    click(q(".nookpane-settings-foot .nookpane-btn-primary"));
    expect(vi.mocked(p.onSave).mock.calls[0][0].preferredScope).toBe("app");
  });
});

describe("keyboard section", () => {
  const chord = (id: string) => q<HTMLButtonElement>(`[data-shortcut-id="${id}"] .nookpane-settings-chord`)!;
  const openKeyboard = (p = props()) => {
    render(p);
    click(nav("keyboard"));
    return p;
  };

  it("shows a conflict for a chord in use, and Replace takes it from the other command", () => {
    openKeyboard();
    click(chord("tool.hand"));
    expect(chord("tool.hand").textContent).toBe("Press keys…");
    key(document.body, "Shift", { shiftKey: true });
    expect(chord("tool.hand").classList.contains("recording")).toBe(true);
    key(document.body, "v");
    expect(q('[role="alert"]')!.textContent).toContain("V is used by Select tool. Replace those bindings?");
    click(all('[role="alert"] button').find((b) => b.textContent === "Replace")!);
    expect(getEffectiveKeymap()["tool.hand"]).toEqual({ key: "v" });
    expect(getEffectiveKeymap()["tool.select"]).toBeUndefined();
    expect(chord("tool.select").textContent).toBe("None");
    expect(q('[role="alert"]')).toBeNull();
  });

  it("binds a free chord at once, and Backspace unbinds", () => {
    openKeyboard();
    click(chord("tool.frame"));
    key(document.body, "k", { ctrlKey: true, altKey: true });
    expect(chord("tool.frame").textContent).toBe("Ctrl+Alt+K");
    click(chord("tool.pen"));
    key(document.body, "Backspace");
    expect(chord("tool.pen").textContent).toBe("None");
    expect(getEffectiveKeymap()["tool.pen"]).toBeUndefined();
  });

  it("Escape stops recording and leaves the dialog and the overlay under it open", () => {
    // The board screen's Escape handler listens before the dialog does.
    const boardEscape = (e: KeyboardEvent) => handleOverlayEscape(e);
    window.addEventListener("keydown", boardEscape, true);
    const onClose = vi.fn();
    openOverlay("settings", onClose);
    const p = openKeyboard();
    click(chord("tool.hand"));
    key(chord("tool.hand"), "Escape");
    window.removeEventListener("keydown", boardEscape, true);
    expect(onClose).not.toHaveBeenCalled();
    expect(p.onCancel).not.toHaveBeenCalled();
    expect(chord("tool.hand").textContent).toBe("H");
  });

  it("keeps fixed commands fixed", () => {
    openKeyboard();
    const fixed = chord("tool.altTempInk");
    expect(fixed.disabled).toBe(true);
    expect(fixed.title).toBe("This shortcut cannot be changed");
    expect(q('[data-shortcut-id="tool.altTempInk"] .nookpane-settings-reset')).toBeNull();
  });

  it("filters by label or chord text, its own filter before the dialog's search", () => {
    openKeyboard();
    setValue(q<HTMLInputElement>(".nookpane-settings-keyboard-filter")!, "ctrl+shift+z");
    expect(all("[data-shortcut-id]").map((e) => e.getAttribute("data-shortcut-id"))).toEqual(["edit.redo"]);
    expect(texts(".nookpane-settings-keyboard-heading")).toEqual(["Edit"]);
    setValue(q<HTMLInputElement>(".nookpane-settings-keyboard-filter")!, "no such command");
    expect(q(".nookpane-settings-empty")!.textContent).toBe("No shortcuts match");
  });

  it("resets everything after the question is answered yes", async () => {
    openKeyboard();
    click(chord("tool.frame"));
    key(document.body, "j");
    click(all("button").find((b) => b.textContent === "Reset all")!);
    expect(peekConfirm()?.opts.body).toBe("Reset all shortcuts to defaults? This cannot be undone.");
    await act(async () => settleConfirm(true));
    expect(getEffectiveKeymap()["tool.frame"]).toEqual([]);
  });
});
