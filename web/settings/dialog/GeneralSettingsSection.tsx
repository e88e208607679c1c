// The general page of the settings: updates, language, the top bar, the window pin, the two level-of-detail
// thresholds and the board's password.

import type { ReactNode } from "react";
import { SUPPORTED_LOCALES, useT } from "../messages";
import type { AppLocale } from "../messages";
import { lodChange, type LodField } from "./fieldValues";
import { SectionHeading, SettingsCard, SettingsEmpty, ToggleButton } from "./SettingsCard";
import { termsMatch } from "./settingsSearch";
import { useTypedText } from "./useTypedText";

/** The window event through which the settings ask the application to set or remove the board's password. */
export const SECURE_BOARD_EVENT = "nookpane:secure-board";

export interface GeneralSettingsProps {
  query: string;
  currentVersion: string;
  latestVersion: string | null;
  checkingUpdate: boolean;
  onCheckUpdate: () => void;
  locale: AppLocale;
  onLocaleChange: (locale: AppLocale) => void;
  topBarAutoHide: boolean;
  onToggleTopBarAutoHide: () => void;
  alwaysOnTop: boolean;
  onToggleAlwaysOnTop: () => void;
  lodCharPct: number;
  lodRowPct: number;
  onLodChange: (charPct: number, rowPct: number) => void;
}

interface Card {
  id: string;
  terms: readonly string[];
  view: ReactNode;
}

export function GeneralSettingsSection(props: GeneralSettingsProps) {
  const t = useT();
  const lod = useLodTexts(props);
  const on = t("settings.general.on");
  const off = t("settings.general.off");
  const latest = props.latestVersion;

  const cards: Card[] = [
    {
      id: "update",
      terms: ["update", "version", "更新", "版本", t("settings.general.checkUpdates")],
      view: (
        <SettingsCard
          title={t("settings.general.checkUpdates")}
          description={
            <span className="nookpane-settings-version">
              {t("settings.general.currentVersion")} v{props.currentVersion} · {t("settings.general.latestVersion")}{" "}
              {latest ? `v${latest}` : t("settings.general.versionUnknown")}
            </span>
          }
          data={{ "data-settings-update": "true", "data-current-version": props.currentVersion, "data-latest-version": latest ?? "" }}
        >
          <button type="button" className="nookpane-btn" data-settings-check-update="true" disabled={props.checkingUpdate}
            onClick={props.onCheckUpdate}>
            {props.checkingUpdate ? t("settings.general.checkingUpdate") : t("settings.general.checkUpdatesAction")}
          </button>
        </SettingsCard>
      ),
    },
    {
      id: "language",
      terms: ["language", "语言", "locale", "english", "中文", t("settings.general.language")],
      view: (
        <SettingsCard title={t("settings.general.language")} description={t("settings.general.languageDesc")}>
          <select className="nookpane-field nookpane-settings-select" aria-label={t("settings.general.language")}
            value={props.locale} onChange={(e) => props.onLocaleChange(e.currentTarget.value as AppLocale)}>
            {SUPPORTED_LOCALES.map((l) => (
              <option key={l.id} value={l.id}>{l.nativeLabel}</option>
            ))}
          </select>
        </SettingsCard>
      ),
    },
    {
      id: "topBarAutoHide",
      terms: ["auto-hide", "title bar", "顶栏", "隐藏", t("settings.general.topBarAutoHide")],
      view: (
        <SettingsCard title={t("settings.general.topBarAutoHide")} description={t("settings.general.topBarAutoHideDesc")}>
          <ToggleButton on={props.topBarAutoHide} onToggle={props.onToggleTopBarAutoHide} onLabel={on} offLabel={off} />
        </SettingsCard>
      ),
    },
    {
      id: "alwaysOnTop",
      terms: ["always on top", "window", "置顶", "pin", t("settings.general.alwaysOnTop")],
      view: (
        <SettingsCard title={t("settings.general.alwaysOnTop")} description={t("settings.general.alwaysOnTopDesc")}>
          <ToggleButton on={props.alwaysOnTop} onToggle={props.onToggleAlwaysOnTop} onLabel={on} offLabel={off} />
        </SettingsCard>
      ),
    },
    {
      id: "lodChar",
      terms: ["lod", "performance", "性能", "色块", "字符", "缩放", "char blocks", t("settings.general.lodCharBlocks")],
      view: (
        <SettingsCard title={t("settings.general.lodCharBlocks")} description={t("settings.general.lodCharBlocksDesc")}>
          <LodInput label={t("settings.general.lodCharBlocks")} min={2} {...lod.field("char")} />
        </SettingsCard>
      ),
    },
    {
      id: "lodRow",
      terms: ["lod", "performance", "性能", "色块", "行", "缩放", "row blocks", t("settings.general.lodRowBlocks")],
      view: (
        <SettingsCard title={t("settings.general.lodRowBlocks")} description={t("settings.general.lodRowBlocksDesc")}>
          <LodInput label={t("settings.general.lodRowBlocks")} min={1} {...lod.field("row")} />
        </SettingsCard>
      ),
    },
    {
      id: "security",
      terms: ["安全", "security", "密码", "password", "encrypt"],
      view: (
        <SettingsCard title={t("settings.general.security")} description={t("settings.general.securityDesc")}
          data={{ "data-settings-security": "true" }}>
          <button type="button" className="nookpane-btn" onClick={() => window.dispatchEvent(new Event(SECURE_BOARD_EVENT))}>
            {t("settings.general.securityAction")}
          </button>
        </SettingsCard>
      ),
    },
  ];

  const shown = cards.filter((c) => termsMatch(c.terms, props.query));
  return (
    <section className="nookpane-settings-section" data-settings-section="general">
      <SectionHeading title={t("settings.general.title")} description={t("settings.general.desc")} />
      {shown.length === 0 ? <SettingsEmpty text={t("settings.empty")} /> : shown.map((c) => <div key={c.id}>{c.view}</div>)}
    </section>
  );
}

function LodInput(props: { label: string; min: number; text: string; onText: (text: string) => void; onFocus: () => void; onBlur: () => void }) {
  return (
    <span className="nookpane-settings-number">
      <input type="number" className="nookpane-field" aria-label={props.label} min={props.min} max={100} value={props.text}
        onChange={(e) => props.onText(e.currentTarget.value)} onFocus={props.onFocus} onBlur={props.onBlur} />
      <span aria-hidden="true">%</span>
    </span>
  );
}

/** The two threshold fields: a change that reads as a number stores both thresholds at once. */
function useLodTexts(props: Pick<GeneralSettingsProps, "lodCharPct" | "lodRowPct" | "onLodChange">) {
  const texts = { char: useTypedText(String(props.lodCharPct)), row: useTypedText(String(props.lodRowPct)) };
  const field = (which: LodField) => {
    const own = texts[which];
    return {
      text: own.text,
      onFocus: own.onFocus,
      onBlur: own.onBlur,
      onText: (text: string) => {
        own.setText(text);
        const other = texts[which === "char" ? "row" : "char"].text;
        const next = lodChange(which, text, other, { charPct: props.lodCharPct, rowPct: props.lodRowPct });
        if (next) props.onLodChange(next.charPct, next.rowPct);
      },
    };
  };
  return { field };
}
