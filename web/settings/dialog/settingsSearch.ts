// What the settings search matches: the sections of the navigation and the cards inside each section. A card
// or section is a list of terms; the typed query matches when one of them contains it.

import { AI_PRESETS } from "../../ai/settings";

export type SettingsSectionId = "general" | "appearance" | "ai" | "keyboard";

export interface SettingsSection {
  id: SettingsSectionId;
  label: string;
  description: string;
  keywords: readonly string[];
}

export const SETTINGS_SECTIONS: readonly SettingsSection[] = [
  {
    id: "general",
    label: "settings.nav.general",
    description: "settings.nav.generalDesc",
    keywords: ["general", "window", "always on top", "置顶", "language", "语言", "locale"],
  },
  {
    id: "appearance",
    label: "settings.nav.appearance",
    description: "settings.nav.appearanceDesc",
    keywords: ["appearance", "theme", "dark", "light", "content color", "content colors", "外观", "主题", "深色", "浅色", "内容颜色"],
  },
  {
    id: "ai",
    label: "settings.nav.ai",
    description: "settings.nav.aiDesc",
    keywords: ["ai", "api", "model", AI_PRESETS[0].id, AI_PRESETS[1].id, "key", "context"],
  },
  {
    id: "keyboard",
    label: "settings.nav.keyboard",
    description: "settings.nav.keyboardDesc",
    keywords: ["keyboard", "shortcut", "hotkey", "keymap", "快捷键"],
  },
];

export function normalizeQuery(query: string): string {
  return query.trim().toLowerCase();
}

/** An empty query matches everything; otherwise one term has to contain it, case aside. */
export function termsMatch(terms: readonly string[], query: string): boolean {
  const q = normalizeQuery(query);
  return q === "" || terms.some((term) => term.toLowerCase().includes(q));
}

export function visibleSections(query: string, t: (key: string) => string): SettingsSection[] {
  return SETTINGS_SECTIONS.filter((s) => termsMatch([t(s.label), t(s.description), ...s.keywords], query));
}

/** The section shown: the current one while it stays visible, else the first visible; none visible keeps it. */
export function sectionAfterSearch(current: SettingsSectionId, visible: readonly SettingsSection[]): SettingsSectionId {
  if (visible.length === 0 || visible.some((s) => s.id === current)) return current;
  return visible[0].id;
}
