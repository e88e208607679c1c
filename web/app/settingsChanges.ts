import { assertNever, normalizeTextOverride } from "../board";
import type { AiSettings } from "../ai/settings";
import { clampLodCharPct, clampLodRowPct, normalizeTheme } from "../settings/appSettings";
import type { AppSettings, ThemeId } from "../settings/appSettings";
import type { AppLocale } from "../settings/messages";

/** One user change of the stored settings; each builds the new record from the latest one and touches one thing. */
export type SettingsChange =
  | { kind: "locale"; locale: AppLocale }
  | { kind: "topBarAutoHide"; value: boolean }
  | { kind: "showFileNames"; value: boolean }
  | { kind: "lod"; charPct: unknown; rowPct: unknown }
  | { kind: "theme"; theme: ThemeId }
  | { kind: "slotColor"; slot: string; color: string }
  | { kind: "slotRestore"; slot: string }
  | { kind: "ai"; activeScope: "app" | "file"; app: AiSettings }
  | { kind: "agentView"; agentView: AppSettings["agentView"] };

export function applySettingsChange(current: AppSettings, change: SettingsChange): AppSettings {
  switch (change.kind) {
    case "locale":
      return { ...current, locale: change.locale };
    case "topBarAutoHide":
      return { ...current, topBarAutoHide: change.value };
    case "showFileNames":
      return { ...current, showFileNames: change.value };
    case "lod":
      return { ...current, lodCharPct: clampLodCharPct(change.charPct), lodRowPct: clampLodRowPct(change.rowPct) };
    case "theme":
      return { ...current, theme: change.theme };
    case "slotColor": {
      // The text slot is stored in its light-theme form: a colour picked in the dark theme is stored inverted.
      const color = change.slot === "role:text" ? normalizeTextOverride(normalizeTheme(current.theme), change.color) : change.color;
      return { ...current, contentSlotOverrides: { ...(current.contentSlotOverrides ?? {}), [change.slot]: color } };
    }
    case "slotRestore": {
      const overrides = { ...(current.contentSlotOverrides ?? {}) };
      delete overrides[change.slot];
      return { ...current, contentSlotOverrides: overrides };
    }
    case "ai":
      return { ...current, activeScope: change.activeScope, app: change.app };
    case "agentView":
      return { ...current, agentView: change.agentView };
    default:
      return assertNever(change, "settings change");
  }
}
