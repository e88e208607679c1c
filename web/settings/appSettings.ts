import { DEFAULT_AI_SETTINGS, sanitizeAiSettings } from "../ai/settings";
import type { AiSettings } from "../ai/settings";
import { applyDocumentTheme, isAppLocale, resolveDefaultLocale } from "./messages";
import type { AppLocale } from "./messages";

export const APP_SETTINGS_KEY = "nookpane.app.settings.v2";
export const LEGACY_AI_SETTINGS_KEY = "nookpane.ai.settings.v1";

/** The product's former name, still found in old storage keys, board files and folders. */
export const FORMER_NAME = "vemlo";
export const FORMER_BOARD_EXTENSION = `.${FORMER_NAME}`;
export const FORMER_HOME_FOLDER = `.${FORMER_NAME}`;
export const FORMER_RECOVERY_FOLDER = `${FORMER_NAME}-recovery`;

/** Name of the AI key in the system keyring; the key is never written to local storage. */
export const API_KEY_SECRET = "nookpane.ai.apiKey";

export type ThemeId = "light" | "dark";
export type AgentGranularity = "summary" | "standard" | "full";

export interface AgentViewSettings {
  program: string;
  args: string[];
  env: Record<string, string>;
  storageLimitMb: number;
  granularity: AgentGranularity;
}

/** The earlier whole-palette form of custom content colours; only read to derive slot overrides. */
export type LegacyContentPalette = Record<string, unknown>;

export interface AppSettings {
  version: 2;
  activeScope: "app" | "file";
  app: AiSettings;
  locale: AppLocale;
  theme: ThemeId;
  contentColorsFollowTheme: boolean;
  customContent: LegacyContentPalette | null;
  contentSlotOverrides: Record<string, string>;
  topBarAutoHide: boolean;
  showFileNames: boolean;
  lodCharPct: number;
  lodRowPct: number;
  agentView: AgentViewSettings;
}

export const AGENT_STORAGE_LIMITS_MB: readonly number[] = [1, 8, 32, 128];

export const DEFAULT_AGENT_VIEW: Readonly<AgentViewSettings> = Object.freeze({
  program: "",
  args: Object.freeze(["--profile", "acp"]) as unknown as string[],
  env: Object.freeze({}) as Record<string, string>,
  storageLimitMb: 8,
  granularity: "standard" as AgentGranularity,
});

// ---------------------------------------------------------------------------------------------------------------
// Secrets: the AI key lives in the system keyring through the shell; until one is installed it lives in memory
// for the session only.

export interface SecretStore {
  getSecret(name: string): Promise<string | null>;
  setSecret(name: string, value: string): Promise<void>;
  deleteSecret(name: string): Promise<void>;
  /** False when what was last written will not outlive the session (no keyring answered); absent means it will. */
  isPersistent?: () => boolean | null;
}

function memorySecretStore(): SecretStore {
  const values = new Map<string, string>();
  return {
    getSecret: async (name) => values.get(name) ?? null,
    setSecret: async (name, value) => void values.set(name, value),
    deleteSecret: async (name) => void values.delete(name),
    isPersistent: () => false,
  };
}

let secretStore: SecretStore = memorySecretStore();
let sessionApiKey = "";
/**
 * A key that an older installation left in a stored record and that no lasting keyring holds yet. It stays where
 * it was (saves keep it) until a keyring that outlives the session has it, so it is never lost.
 */
let unmovedStoredKey: string | null = null;
let lastSecretWrite: Promise<void> = Promise.resolve();

export function configureSecretStore(store: SecretStore | null): void {
  secretStore = store ?? memorySecretStore();
}

/** Reads the AI key from the keyring into the session; the record returned by `loadAppSettings` carries it afterwards. */
export async function loadApiKey(): Promise<string> {
  try {
    const stored = await secretStore.getSecret(API_KEY_SECRET);
    if (typeof stored === "string" && !sessionApiKey) sessionApiKey = stored;
  } catch (error) {
    console.warn("settings: reading the API key failed", error);
  }
  return sessionApiKey;
}

/** Whether the AI key outlives this session: false when no keyring keeps it, null before anything is known. */
export function apiKeyRemembered(): boolean | null {
  return secretStore.isPersistent?.() ?? null;
}

/** Settles once the latest keyring write has finished (or failed). */
export function secretWritesSettled(): Promise<void> {
  return lastSecretWrite;
}

function rememberApiKey(key: string): void {
  if (key === sessionApiKey) return;
  sessionApiKey = key;
  const write = key ? secretStore.setSecret(API_KEY_SECRET, key) : secretStore.deleteSecret(API_KEY_SECRET);
  lastSecretWrite = write.catch((error) => {
    console.warn("settings: storing the API key failed; it is kept for this session only", error);
  });
}

/** Test hook: forget the session key and fall back to the in-memory keyring. */
export function resetSettingsSessionForTests(): void {
  sessionApiKey = "";
  unmovedStoredKey = null;
  secretStore = memorySecretStore();
  lastSecretWrite = Promise.resolve();
}

// ---------------------------------------------------------------------------------------------------------------
// Sanitisers

export function normalizeTheme(value: unknown): ThemeId {
  return value === "dark" ? "dark" : "light";
}

function clampPct(value: unknown, min: number, fallback: number): number {
  const n = Number(value);
  if (!Number.isFinite(n)) return fallback;
  return Math.min(100, Math.max(min, Math.round(n)));
}

export function clampLodCharPct(value: unknown): number {
  return clampPct(value, 2, 20);
}

export function clampLodRowPct(value: unknown): number {
  return clampPct(value, 1, 10);
}

function isObject(value: unknown): value is Record<string, unknown> {
  return value !== null && typeof value === "object";
}

export function sanitizeAgentView(value: unknown): AgentViewSettings {
  const v = isObject(value) ? value : {};
  const program = typeof v.program === "string" ? v.program.slice(0, 1024) : "";
  const args = Array.isArray(v.args)
    ? v.args
        .filter((a): a is string => typeof a === "string")
        .slice(0, 16)
        .map((a) => a.slice(0, 2048))
    : [...DEFAULT_AGENT_VIEW.args];
  const env: Record<string, string> = {};
  if (isObject(v.env) && !Array.isArray(v.env)) {
    for (const [name, val] of Object.entries(v.env).slice(0, 16)) {
      if (typeof val === "string" && name.trim() !== "") env[name] = val;
    }
  }
  const limit = Number(v.storageLimitMb);
  const storageLimitMb = AGENT_STORAGE_LIMITS_MB.includes(limit) ? limit : 8;
  const granularity: AgentGranularity = v.granularity === "summary" || v.granularity === "full" ? v.granularity : "standard";
  return { program, args, env, storageLimitMb, granularity };
}

export function slotOverridesFromCustomContent(palette: LegacyContentPalette): Record<string, string> {
  const out: Record<string, string> = {};
  const put = (slot: string, colour: unknown) => {
    if (typeof colour === "string") out[slot] = colour;
  };
  put("role:shapeFill", palette.shapeFill);
  put("role:shapeStroke", palette.shapeStroke);
  put("role:frameFill", palette.frameFill);
  // An old palette may lack the ink lists or hold something else there: convert what is a list, skip the rest.
  if (Array.isArray(palette.pen)) palette.pen.forEach((c, i) => put(`role:pen:${i}`, c));
  if (Array.isArray(palette.highlighter)) palette.highlighter.forEach((c, i) => put(`role:highlighter:${i}`, c));
  if (Array.isArray(palette.stickySwatches)) {
    for (const swatch of palette.stickySwatches) {
      if (isObject(swatch) && typeof swatch.name === "string") put(`swatch:${swatch.name}`, swatch.hex);
    }
  }
  return out;
}

export function deriveContentSlotOverrides(record: unknown): Record<string, string> {
  const r = isObject(record) ? record : {};
  if (isObject(r.contentSlotOverrides)) {
    const out: Record<string, string> = {};
    for (const [slot, colour] of Object.entries(r.contentSlotOverrides)) {
      if (typeof colour === "string" && colour.trim() !== "") out[slot] = colour.trim();
    }
    return out;
  }
  if (r.contentColorsFollowTheme === false && isObject(r.customContent)) {
    return slotOverridesFromCustomContent(r.customContent);
  }
  return {};
}

/** Builds a whole record from any value, field by field; never throws. */
export function sanitizeAppSettings(value: unknown): AppSettings {
  const r = isObject(value) && !Array.isArray(value) ? value : {};
  return {
    version: 2,
    activeScope: r.activeScope === "file" ? "file" : "app",
    app: sanitizeAiSettings(r.app),
    locale: isAppLocale(r.locale) ? r.locale : resolveDefaultLocale(),
    theme: normalizeTheme(r.theme),
    contentColorsFollowTheme: r.contentColorsFollowTheme !== false,
    customContent: isObject(r.customContent) ? (r.customContent as LegacyContentPalette) : null,
    contentSlotOverrides: deriveContentSlotOverrides(r),
    topBarAutoHide: r.topBarAutoHide === true,
    showFileNames: r.showFileNames !== false,
    lodCharPct: clampLodCharPct(r.lodCharPct),
    lodRowPct: clampLodRowPct(r.lodRowPct),
    agentView: sanitizeAgentView(r.agentView),
  };
}

export function defaultAppSettings(): AppSettings {
  const record = sanitizeAppSettings({});
  record.app = { ...record.app, apiKey: sessionApiKey };
  return record;
}

// ---------------------------------------------------------------------------------------------------------------
// Storage

/** The page's local storage, or null where it is missing or refuses access. */
export function pageStorage(): Storage | null {
  try {
    return typeof localStorage !== "undefined" ? localStorage : null;
  } catch {
    return null;
  }
}

export function migrateStorageKey(key: string, storage?: Storage | null): void {
  try {
    const store = storage ?? pageStorage();
    if (!store) return;
    if (store.getItem(key) !== null) return;
    if (!key.startsWith("nookpane.")) return;
    const former = `${FORMER_NAME}.${key.slice("nookpane.".length)}`;
    const value = store.getItem(former);
    if (value !== null) store.setItem(key, value);
  } catch {
    // A storage that refuses access leaves the key as it is; the caller reads it unchanged.
  }
}

/** The stored form: the key is never part of it. */
function storedForm(settings: unknown): AppSettings {
  const record = sanitizeAppSettings(settings);
  const keep = unmovedStoredKey !== null && record.app.apiKey === unmovedStoredKey;
  record.app = { ...record.app, apiKey: keep ? record.app.apiKey : "" };
  return record;
}

function writeRecord(storage: Storage, settings: unknown): void {
  storage.setItem(APP_SETTINGS_KEY, JSON.stringify(storedForm(settings)));
}

/**
 * Writes the whole record. The AI key goes to the keyring, never into the stored text.
 * Answers false when local storage refuses the write, so a caller can tell the user the change was not kept.
 */
export function saveAppSettings(settings: AppSettings): boolean {
  const key = isObject(settings) && isObject(settings.app) && typeof settings.app.apiKey === "string" ? settings.app.apiKey : "";
  rememberApiKey(key);
  const storage = pageStorage();
  if (!storage) return false;
  try {
    writeRecord(storage, settings);
    return true;
  } catch (error) {
    console.warn("settings: write failed", error);
    return false;
  }
}

function storedApiKey(value: unknown): string {
  return isObject(value) && typeof value.apiKey === "string" ? value.apiKey : "";
}

const KEY_HOLDING_RECORDS: ReadonlyArray<{ key: string; nested: boolean }> = [
  { key: APP_SETTINGS_KEY, nested: true },
  { key: LEGACY_AI_SETTINGS_KEY, nested: false },
  { key: `${FORMER_NAME}.app.settings.v2`, nested: true },
  { key: `${FORMER_NAME}.ai.settings.v1`, nested: false },
];

/** Removes `key` from every stored settings record (current, legacy and former-name twins) that still holds it. */
function scrubStoredKey(storage: Storage, key: string): void {
  for (const { key: storageKey, nested } of KEY_HOLDING_RECORDS) {
    try {
      const text = storage.getItem(storageKey);
      const parsed: unknown = text ? JSON.parse(text) : null;
      if (!isObject(parsed)) continue;
      if (nested && isObject(parsed.app) && parsed.app.apiKey === key) {
        parsed.app = { ...parsed.app, apiKey: "" };
      } else if (!nested && parsed.apiKey === key) {
        parsed.apiKey = "";
      } else {
        continue;
      }
      storage.setItem(storageKey, JSON.stringify(parsed));
    } catch (error) {
      console.warn("settings: removing the moved API key from storage failed", error);
    }
  }
}

/** Moves a key found in a stored record into the keyring; the stored texts lose it only once the keyring has it. */
function moveStoredKeyToKeyring(storage: Storage, key: string): void {
  if (!sessionApiKey) sessionApiKey = key;
  unmovedStoredKey = key;
  const store = secretStore;
  const write = store.setSecret(API_KEY_SECRET, key).then(() => {
    if (store.isPersistent?.() === false) return;
    if (unmovedStoredKey === key) unmovedStoredKey = null;
    scrubStoredKey(storage, key);
  });
  lastSecretWrite = write.catch((error) => {
    console.warn("settings: moving the API key to the keyring failed; it stays where it was", error);
  });
}

function withSessionKey(record: AppSettings, keyInRecord: string): AppSettings {
  const apiKey = keyInRecord || sessionApiKey;
  return apiKey === record.app.apiKey ? record : { ...record, app: { ...record.app, apiKey } };
}

export function loadAppSettings(): AppSettings {
  const storage = pageStorage();
  if (!storage) return defaultAppSettings();
  migrateStorageKey(APP_SETTINGS_KEY, storage);

  let parsed: unknown = null;
  try {
    const text = storage.getItem(APP_SETTINGS_KEY);
    if (text) parsed = JSON.parse(text);
  } catch {
    parsed = null;
  }

  if (parsed !== null) {
    const stored = isObject(parsed) ? parsed : {};
    const storedModel = isObject(stored.app) && typeof stored.app.model === "string" ? stored.app.model : "";
    const keyInRecord = storedApiKey(stored.app);
    const record = withSessionKey(sanitizeAppSettings(stored), keyInRecord);
    if (storedModel && storedModel !== record.app.model) {
      // A refused write must not cost the good record: keep what was read and retry on the next start.
      if (keyInRecord) unmovedStoredKey = keyInRecord;
      try {
        writeRecord(storage, record);
      } catch (error) {
        console.warn("settings: rewriting the retired model name failed", error);
      }
    }
    if (keyInRecord) moveStoredKeyToKeyring(storage, keyInRecord);
    return record;
  }

  return migrateLegacyAiSettings(storage);
}

function migrateLegacyAiSettings(storage: Storage): AppSettings {
  const fallback = defaultAppSettings();
  let legacy: unknown;
  try {
    migrateStorageKey(LEGACY_AI_SETTINGS_KEY, storage);
    const text = storage.getItem(LEGACY_AI_SETTINGS_KEY);
    if (!text) return fallback;
    legacy = JSON.parse(text);
  } catch {
    return fallback;
  }
  const keyInLegacy = storedApiKey(legacy);
  const record: AppSettings = { ...fallback, activeScope: "app", app: sanitizeAiSettings(legacy) };
  const result = withSessionKey(record, keyInLegacy);
  if (keyInLegacy) moveStoredKeyToKeyring(storage, keyInLegacy);
  try {
    writeRecord(storage, result);
  } catch (error) {
    // The settings taken over are still the ones to use; the next start tries the write again.
    console.warn("settings: writing the migrated settings failed", error);
  }
  return result;
}

/** Applies the stored theme before the first render, so a dark theme never flashes light. */
export function applyStartupTheme(
  settings: Pick<AppSettings, "theme" | "contentSlotOverrides">,
  applyPalette?: (theme: ThemeId, overrides: Record<string, string>) => void,
): void {
  const theme = normalizeTheme(settings.theme);
  if (applyPalette) {
    try {
      applyPalette(theme, settings.contentSlotOverrides ?? {});
    } catch (error) {
      console.warn("settings: applying the content palette failed", error);
    }
  }
  applyDocumentTheme(theme);
}
