import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  API_KEY_SECRET,
  APP_SETTINGS_KEY,
  LEGACY_AI_SETTINGS_KEY,
  clampLodCharPct,
  clampLodRowPct,
  configureSecretStore,
  deriveContentSlotOverrides,
  loadApiKey,
  loadAppSettings,
  migrateStorageKey,
  resetSettingsSessionForTests,
  sanitizeAgentView,
  saveAppSettings,
  secretWritesSettled,
} from "./appSettings";
import type { SecretStore } from "./appSettings";

class MemoryStorage implements Storage {
  map = new Map<string, string>();
  writes: Array<[string, string]> = [];
  refuseWrites = false;
  get length() {
    return this.map.size;
  }
  clear() {
    this.map.clear();
  }
  getItem(key: string) {
    return this.map.has(key) ? this.map.get(key)! : null;
  }
  key(i: number) {
    return [...this.map.keys()][i] ?? null;
  }
  removeItem(key: string) {
    this.map.delete(key);
  }
  setItem(key: string, value: string) {
    if (this.refuseWrites) throw new Error("QuotaExceededError");
    this.writes.push([key, value]);
    this.map.set(key, String(value));
  }
}

function fakeKeyring(fail = false): SecretStore & { values: Map<string, string> } {
  const values = new Map<string, string>();
  return {
    values,
    getSecret: async (name) => values.get(name) ?? null,
    setSecret: async (name, value) => {
      if (fail) throw new Error("no keyring");
      values.set(name, value);
    },
    deleteSecret: async (name) => void values.delete(name),
  };
}

let storage: MemoryStorage;

beforeEach(() => {
  storage = new MemoryStorage();
  vi.stubGlobal("localStorage", storage);
  vi.stubGlobal("navigator", { language: "fr" });
  vi.spyOn(console, "warn").mockImplementation(() => {});
  resetSettingsSessionForTests();
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe("sanitisers", () => {
  it.each([
    [1.4, 2, 1],
    [250, 100, 100],
    ["x", 20, 10],
    [0.6, 2, 1],
    [null, 2, 1],
    [undefined, 20, 10],
    [Infinity, 20, 10],
    ["55.5", 56, 56],
  ])("level of detail %s reads as char %s, row %s", (input, char, row) => {
    expect(clampLodCharPct(input)).toBe(char);
    expect(clampLodRowPct(input)).toBe(row);
  });

  it("limits the agent launch settings", () => {
    const twenty = Array.from({ length: 20 }, (_, i) => `a${i}`);
    expect(sanitizeAgentView({ args: twenty }).args).toEqual(twenty.slice(0, 16));
    expect(sanitizeAgentView({ args: [1, "a", null] }).args).toEqual(["a"]);
    expect(sanitizeAgentView({ args: "x" }).args).toEqual(["--profile", "acp"]);
    expect(sanitizeAgentView({ storageLimitMb: 16 }).storageLimitMb).toBe(8);
    expect(sanitizeAgentView({ storageLimitMb: "32" }).storageLimitMb).toBe(32);
    expect(sanitizeAgentView({ granularity: "verbose" }).granularity).toBe("standard");
    expect(sanitizeAgentView({ program: "p".repeat(2000) }).program).toHaveLength(1024);
    expect(sanitizeAgentView({ env: { "  ": "a", N: 5, KEEP: "v" } }).env).toEqual({ KEEP: "v" });
    // Sixteen entries are counted before bad ones are dropped: the seventeenth good entry never makes it.
    const env: Record<string, unknown> = { BAD: 1 };
    for (let i = 0; i < 16; i++) env[`K${i}`] = "v";
    expect(Object.keys(sanitizeAgentView({ env }).env)).toHaveLength(15);
    expect(sanitizeAgentView(null)).toEqual({ program: "", args: ["--profile", "acp"], env: {}, storageLimitMb: 8, granularity: "standard" });
  });

  it("derives slot overrides from the record or the earlier palette", () => {
    expect(deriveContentSlotOverrides({ contentSlotOverrides: { "role:shapeFill": "  #112233 ", "role:pen:0": "   " } })).toEqual({
      "role:shapeFill": "#112233",
    });
    const customContent = { shapeFill: "#aaa", pen: ["#1", "#2"], stickySwatches: [{ name: "Light Yellow", hex: "#ff0" }] };
    expect(deriveContentSlotOverrides({ contentColorsFollowTheme: false, customContent })).toEqual({
      "role:shapeFill": "#aaa",
      "role:pen:0": "#1",
      "role:pen:1": "#2",
      "swatch:Light Yellow": "#ff0",
    });
    expect(deriveContentSlotOverrides({ contentColorsFollowTheme: true, customContent })).toEqual({});
    expect(deriveContentSlotOverrides({ contentColorsFollowTheme: false, customContent: { pen: "odd" } })).toEqual({});
  });
});

describe("loadAppSettings", () => {
  it("gives the defaults on an empty store and writes nothing", () => {
    vi.stubGlobal("navigator", { language: "ZH-hk" });
    const s = loadAppSettings();
    expect(s).toMatchObject({
      version: 2,
      activeScope: "app",
      locale: "zh-CN",
      theme: "light",
      contentColorsFollowTheme: true,
      customContent: null,
      contentSlotOverrides: {},
      topBarAutoHide: false,
      showFileNames: true,
      lodCharPct: 20,
      lodRowPct: 10,
    });
    expect(s.app.model).toBe("gpt-4o-mini");
    expect(storage.writes).toEqual([]);
  });

  it("turns a v1-only store into one v2 record", () => {
    storage.map.set(LEGACY_AI_SETTINGS_KEY, JSON.stringify({ baseUrl: "https://x.test/v1/", model: "m1", maxContextChars: 5000 }));
    const s = loadAppSettings();
    expect(s.app).toMatchObject({ baseUrl: "https://x.test/v1", model: "m1", maxContextChars: 5000 });
    expect(storage.writes.map(([k]) => k)).toEqual([APP_SETTINGS_KEY]);
    expect(JSON.parse(storage.getItem(APP_SETTINGS_KEY)!).app.model).toBe("m1");
    // Read again: the v2 record is used and nothing is written.
    storage.writes = [];
    expect(loadAppSettings().app.model).toBe("m1");
    expect(storage.writes).toEqual([]);
  });

  it("keeps the settings read when a migration or rewrite write is refused", () => {
    const legacy = JSON.stringify({ model: "m1" });
    storage.map.set(LEGACY_AI_SETTINGS_KEY, legacy);
    storage.refuseWrites = true;
    expect(loadAppSettings().app.model).toBe("m1");
    expect(storage.getItem(LEGACY_AI_SETTINGS_KEY)).toBe(legacy);

    const stored = JSON.stringify({ theme: "dark", lodCharPct: 40, app: { model: "gemini-2.0-flash" } });
    storage.map.set(APP_SETTINGS_KEY, stored);
    const s = loadAppSettings();
    expect(s).toMatchObject({ theme: "dark", lodCharPct: 40 });
    expect(s.app.model).toBe("gemini-3.5-flash");
    expect(storage.getItem(APP_SETTINGS_KEY)).toBe(stored);
  });

  it("rewrites a retired model name at once, and only then", () => {
    storage.map.set(APP_SETTINGS_KEY, JSON.stringify({ app: { model: "gemini-2.5-flash-lite" }, showFileNames: false }));
    expect(loadAppSettings().app.model).toBe("gemini-3.5-flash-lite");
    expect(JSON.parse(storage.getItem(APP_SETTINGS_KEY)!)).toMatchObject({ showFileNames: false, app: { model: "gemini-3.5-flash-lite" } });
    storage.writes = [];
    loadAppSettings();
    expect(storage.writes).toEqual([]);
  });

  it.each([
    ["not json", "{oops"],
    ["null", "null"],
  ])("treats a stored %s like an absent record", (_label, text) => {
    storage.map.set(APP_SETTINGS_KEY, text);
    storage.map.set(LEGACY_AI_SETTINGS_KEY, JSON.stringify({ model: "legacy" }));
    expect(loadAppSettings().app.model).toBe("legacy");
  });

  it("reads a stored list as the default record without writing", () => {
    storage.map.set(APP_SETTINGS_KEY, "[1,2]");
    expect(loadAppSettings().theme).toBe("light");
    expect(storage.writes).toEqual([]);
  });
});

describe("saveAppSettings", () => {
  it("writes the whole record in field order and reads it back", () => {
    const s = loadAppSettings();
    const changed = {
      ...s,
      theme: "dark" as const,
      showFileNames: false,
      agentView: { ...s.agentView, program: "/usr/bin/agent", env: { A: "1" } },
    };
    saveAppSettings(changed);
    const text = storage.getItem(APP_SETTINGS_KEY)!;
    expect(Object.keys(JSON.parse(text))).toEqual([
      "version", "activeScope", "app", "locale", "theme", "contentColorsFollowTheme", "customContent",
      "contentSlotOverrides", "topBarAutoHide", "showFileNames", "lodCharPct", "lodRowPct", "agentView",
    ]);
    expect(loadAppSettings()).toEqual(changed);
  });

  it("answers false and keeps the stored record when the storage refuses the write", () => {
    saveAppSettings({ ...loadAppSettings(), theme: "dark" });
    const stored = storage.getItem(APP_SETTINGS_KEY);
    storage.refuseWrites = true;
    expect(saveAppSettings({ ...loadAppSettings(), theme: "light" })).toBe(false);
    expect(storage.getItem(APP_SETTINGS_KEY)).toBe(stored);
  });
});

describe("the AI key", () => {
  it("is never written to local storage and survives in the keyring", async () => {
    const keyring = fakeKeyring();
    configureSecretStore(keyring);
    const s = loadAppSettings();
    saveAppSettings({ ...s, app: { ...s.app, apiKey: "sk-secret" } });
    await secretWritesSettled();
    expect(storage.getItem(APP_SETTINGS_KEY)).not.toContain("sk-secret");
    expect(keyring.values.get(API_KEY_SECRET)).toBe("sk-secret");
    expect(loadAppSettings().app.apiKey).toBe("sk-secret");

    // A new session reads it back from the keyring.
    resetSettingsSessionForTests();
    configureSecretStore(keyring);
    expect(loadAppSettings().app.apiKey).toBe("");
    expect(await loadApiKey()).toBe("sk-secret");
    expect(loadAppSettings().app.apiKey).toBe("sk-secret");
  });

  it("is moved out of an old record into the keyring", async () => {
    const keyring = fakeKeyring();
    configureSecretStore(keyring);
    storage.map.set(APP_SETTINGS_KEY, JSON.stringify({ theme: "dark", app: { model: "m", apiKey: "sk-old" } }));
    storage.map.set(`vemlo.ai.settings.v1`, JSON.stringify({ model: "m", apiKey: "sk-old" }));
    expect(loadAppSettings().app.apiKey).toBe("sk-old");
    await secretWritesSettled();
    expect(keyring.values.get(API_KEY_SECRET)).toBe("sk-old");
    for (const text of storage.map.values()) expect(text).not.toContain("sk-old");
    expect(JSON.parse(storage.getItem(APP_SETTINGS_KEY)!).theme).toBe("dark");
  });

  it("stays in the stored record, also through saves, while only a session keyring holds it", async () => {
    const keyring = { ...fakeKeyring(), isPersistent: () => false };
    configureSecretStore(keyring);
    storage.map.set(APP_SETTINGS_KEY, JSON.stringify({ app: { model: "m", apiKey: "sk-old" } }));
    const s = loadAppSettings();
    await secretWritesSettled();
    saveAppSettings({ ...s, theme: "dark" });
    expect(JSON.parse(storage.getItem(APP_SETTINGS_KEY)!)).toMatchObject({ theme: "dark", app: { apiKey: "sk-old" } });
    // A new key typed by the user never goes to storage, and the old one leaves with it.
    saveAppSettings({ ...s, app: { ...s.app, apiKey: "sk-new" } });
    expect(storage.getItem(APP_SETTINGS_KEY)).not.toContain("sk-");
  });

  it("stays in the old record when the keyring refuses it", async () => {
    configureSecretStore(fakeKeyring(true));
    const stored = JSON.stringify({ app: { model: "m", apiKey: "sk-old" } });
    storage.map.set(APP_SETTINGS_KEY, stored);
    expect(loadAppSettings().app.apiKey).toBe("sk-old");
    await secretWritesSettled();
    expect(storage.getItem(APP_SETTINGS_KEY)).toBe(stored);
  });
});

describe("migrateStorageKey", () => {
  it("copies the former twin once and only into an absent key", () => {
    storage.map.set("vemlo.keymap.v1", "{\"a\":1}");
    migrateStorageKey("nookpane.keymap.v1", storage);
    expect(storage.getItem("nookpane.keymap.v1")).toBe("{\"a\":1}");
    storage.map.set("vemlo.keymap.v1", "{\"a\":2}");
    migrateStorageKey("nookpane.keymap.v1", storage);
    expect(storage.getItem("nookpane.keymap.v1")).toBe("{\"a\":1}");

    storage.map.set("nookpane.recentFiles", "");
    storage.map.set("vemlo.recentFiles", "[1]");
    migrateStorageKey("nookpane.recentFiles", storage);
    expect(storage.getItem("nookpane.recentFiles")).toBe("");

    storage.map.set("vemlo.other", "x");
    migrateStorageKey("other", storage);
    expect(storage.getItem("other")).toBeNull();

    storage.refuseWrites = true;
    storage.map.set("vemlo.drawing.presets.v1", "p");
    expect(() => migrateStorageKey("nookpane.drawing.presets.v1", storage)).not.toThrow();
  });
});
