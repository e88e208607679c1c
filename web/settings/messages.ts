import { createContext, createElement, useContext, useEffect, useMemo, useRef, useState } from "react";
import type { ReactNode } from "react";
import { isDesktopShell } from "../shell/bridge";
import { SHORTCUT_CATALOGUE } from "./shortcuts";
import { APP_SETTINGS_ROWS } from "./messages/settings";
import { CHROME_ROWS } from "./messages/chrome";
import { BOARD_ROWS } from "./messages/board";
import { MEDIA_ROWS } from "./messages/media";
import { FEEDBACK_ROWS } from "./messages/feedback";
import { PANEL_ROWS } from "./messages/panels";
import { AGENT_ROWS } from "./messages/agents";
import { SHORTCUT_ZH } from "./messages/shortcuts";
import type { MessageRows } from "./messages/types";

export { BRAND, BRAND_MARK, BRAND_TAGLINE, BETA, BRAND_DOMAIN, BRAND_EMAIL } from "./messages/brand";

export type AppLocale = "en" | "zh-CN";
export type MessageTable = Readonly<Record<string, string>>;
export type MessageParams = Readonly<Record<string, string | number | boolean | null | undefined>>;

export const SUPPORTED_LOCALES: ReadonlyArray<{ id: AppLocale; nativeLabel: string }> = [
  { id: "en", nativeLabel: "English" },
  { id: "zh-CN", nativeLabel: "简体中文" },
];

export function isAppLocale(value: unknown): value is AppLocale {
  return value === "en" || value === "zh-CN";
}

const AREA_ROWS: readonly MessageRows[] = [
  APP_SETTINGS_ROWS,
  CHROME_ROWS,
  BOARD_ROWS,
  MEDIA_ROWS,
  FEEDBACK_ROWS,
  PANEL_ROWS,
  AGENT_ROWS,
];

// The board-file, export and workspace code names its texts with a "pro." prefix in front of these areas;
// both spellings resolve to the one row so neither caller shows a raw key.
const PRO_ALIASED_AREAS = ["export.", "history.", "workspace.", "password."];

function buildTables(): { en: MessageTable; zh: MessageTable } {
  const en: Record<string, string> = {};
  const zh: Record<string, string> = {};
  for (const rows of AREA_ROWS) {
    for (const [key, [enText, zhText]] of Object.entries(rows)) {
      en[key] = enText;
      zh[key] = zhText;
    }
  }
  for (const command of SHORTCUT_CATALOGUE) {
    en[`shortcut.${command.id}.label`] = command.label;
    en[`shortcut.${command.id}.description`] = command.description;
  }
  Object.assign(zh, SHORTCUT_ZH);
  for (const table of [en, zh]) {
    for (const key of Object.keys(table)) {
      if (PRO_ALIASED_AREAS.some((area) => key.startsWith(area))) table[`pro.${key}`] = table[key];
    }
  }
  return { en: Object.freeze(en), zh: Object.freeze(zh) };
}

const TABLES = buildTables();

export const MESSAGES: Readonly<Record<AppLocale, MessageTable>> = Object.freeze({
  en: TABLES.en,
  "zh-CN": TABLES.zh,
});

const PLACEHOLDER = /\{([A-Za-z0-9_]+)\}/g;

export function formatMessage(text: string, params?: MessageParams): string {
  if (!params) return text;
  return text.replace(PLACEHOLDER, (whole, name: string) => {
    const value = Object.prototype.hasOwnProperty.call(params, name) ? params[name] : undefined;
    return value === undefined ? whole : String(value);
  });
}

export function t(locale: string, key: string, params?: MessageParams): string {
  const table = isAppLocale(locale) ? MESSAGES[locale] : undefined;
  if (table && Object.prototype.hasOwnProperty.call(table, key)) return formatMessage(table[key], params);
  if (Object.prototype.hasOwnProperty.call(MESSAGES.en, key)) return formatMessage(MESSAGES.en[key], params);
  return key;
}

export function resolveDefaultLocale(language?: string | null): AppLocale {
  let lang = language;
  if (lang === undefined) lang = typeof navigator !== "undefined" ? navigator.language : "";
  const lower = (lang || "en").toLowerCase();
  return lower === "zh" || lower.startsWith("zh-") ? "zh-CN" : "en";
}

export function applyDocumentLang(locale: string): void {
  if (typeof document === "undefined") return;
  document.documentElement.setAttribute("lang", locale === "zh-CN" ? "zh-CN" : "en");
}

export function applyDocumentTheme(theme: string): void {
  if (typeof document === "undefined") return;
  const value = theme === "dark" ? "dark" : "light";
  const root = document.documentElement;
  root.setAttribute("data-theme", value);
  root.style.setProperty("color-scheme", value);
}

export function captionPlatformClass(): string {
  if (typeof window === "undefined" || typeof navigator === "undefined") return "";
  const ua = navigator.userAgent || "";
  return isDesktopShell() && /macintosh|mac os x/i.test(ua) ? " nookpane-caption-macos" : "";
}

export interface LocaleContextValue {
  locale: AppLocale;
  setLocale: (locale: AppLocale) => void;
  t: (key: string, params?: MessageParams) => string;
}

const LocaleContext = createContext<LocaleContextValue | null>(null);

export function LocaleProvider(props: {
  locale: AppLocale;
  onLocaleChange: (locale: AppLocale) => void;
  children?: ReactNode;
}) {
  const { locale, onLocaleChange } = props;
  const value = useMemo<LocaleContextValue>(
    () => ({
      locale,
      setLocale: (next) => {
        applyDocumentLang(next);
        onLocaleChange(next);
      },
      t: (key, params) => t(locale, key, params),
    }),
    [locale, onLocaleChange],
  );
  return createElement(LocaleContext.Provider, { value }, props.children);
}

export function useLocale(): LocaleContextValue {
  const value = useContext(LocaleContext);
  if (!value) throw new Error("useLocale must be used within LocaleProvider");
  return value;
}

export function useT(): LocaleContextValue["t"] {
  return useLocale().t;
}

export const DIALOG_EXIT_MS = 140;

export function useDialogPresence(open: boolean, exitMs: number = DIALOG_EXIT_MS): { mounted: boolean; exiting: boolean } {
  const [state, setState] = useState(() => ({ mounted: open, exiting: false }));
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const openRef = useRef(open);
  openRef.current = open;
  const stateRef = useRef(state);
  stateRef.current = state;

  useEffect(() => {
    if (open) {
      if (timer.current !== null) {
        clearTimeout(timer.current);
        timer.current = null;
      }
      setState((s) => (s.mounted && !s.exiting ? s : { mounted: true, exiting: false }));
      return;
    }
    if (!stateRef.current.mounted) return;
    setState((s) => (s.mounted && !s.exiting ? { mounted: true, exiting: true } : s));
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = setTimeout(() => {
      timer.current = null;
      if (!openRef.current) setState({ mounted: false, exiting: false });
    }, exitMs);
  }, [open, exitMs]);

  useEffect(
    () => () => {
      if (timer.current !== null) clearTimeout(timer.current);
    },
    [],
  );

  return state;
}
