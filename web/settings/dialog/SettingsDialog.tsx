// The settings window: a searchable list of sections beside the current section. Every control but the AI page's
// takes effect at once through the callbacks it is given; the AI page alone has Cancel and Save.

import { useEffect, useRef, useState } from "react";
import { AiSettingsSection, type AiSettingsSectionProps } from "../../ai/AiSettingsSection";
import type { AiSettingsDraft } from "../../ai/settings";
import { BRAND_MARK, useT } from "../messages";
import { AppearanceSettingsSection, type AppearanceSettingsProps } from "./AppearanceSettingsSection";
import { GeneralSettingsSection, type GeneralSettingsProps } from "./GeneralSettingsSection";
import { KeyboardSettingsSection } from "./KeyboardSettingsSection";
import { sectionAfterSearch, visibleSections, type SettingsSectionId } from "./settingsSearch";

export interface SettingsDialogProps
  extends Omit<GeneralSettingsProps, "query">,
    Omit<AppearanceSettingsProps, "query">,
    Omit<AiSettingsSectionProps, "searchQuery" | "onDraftChange"> {
  initialSection?: SettingsSectionId;
  onCancel: () => void;
  onSave: (draft: AiSettingsDraft) => void;
}

const isPrimary = (e: KeyboardEvent) => e.ctrlKey || e.metaKey;

export function SettingsDialog(props: SettingsDialogProps) {
  const t = useT();
  const [section, setSection] = useState<SettingsSectionId>(props.initialSection ?? "general");
  const [query, setQuery] = useState("");
  const draft = useRef<AiSettingsDraft | null>(null);
  const search = useRef<HTMLInputElement | null>(null);
  const shell = useRef<HTMLDivElement | null>(null);
  const visible = visibleSections(query, t);

  const save = () =>
    props.onSave(
      draft.current ?? {
        preferredScope: props.fileScopeAvailable ? props.preferredScope : "app",
        appFields: props.appFields,
        fileFields: { ...props.fileFields, apiKey: "" },
      },
    );
  const live = useRef({ props, section, save });
  live.current = { props, section, save };

  // Keys go to the dialog while it is open, not to the board underneath.
  useEffect(() => shell.current?.focus(), []);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") {
        e.preventDefault();
        live.current.props.onCancel();
      } else if (isPrimary(e) && e.key.toLowerCase() === "f") {
        e.preventDefault();
        search.current?.focus();
        search.current?.select();
      }
    };
    // On the AI page Ctrl+S saves what is typed there; taking the key before the window's keyboard commands
    // keeps the board from being saved by the same press, before the new settings have reached it.
    const onSaveKey = (e: KeyboardEvent) => {
      if (!isPrimary(e) || e.key.toLowerCase() !== "s" || live.current.section !== "ai") return;
      e.preventDefault();
      e.stopPropagation();
      live.current.save();
    };
    window.addEventListener("keydown", onKey);
    window.addEventListener("keydown", onSaveKey, true);
    return () => {
      window.removeEventListener("keydown", onKey);
      window.removeEventListener("keydown", onSaveKey, true);
    };
  }, []);

  const onSearch = (text: string) => {
    setQuery(text);
    setSection((current) => sectionAfterSearch(current, visibleSections(text, t)));
  };

  return (
    <div className="nookpane-settings-overlay" role="presentation"
      onMouseDown={(e) => {
        if (e.target === e.currentTarget) props.onCancel();
      }}>
      <div ref={shell} className="nookpane-settings-shell" role="dialog" aria-modal="true" aria-label={t("settings.brandSub")} tabIndex={-1}>
        <aside className="nookpane-settings-sidebar">
          <div className="nookpane-settings-brand">
            <span className="nookpane-settings-avatar" aria-hidden="true">{BRAND_MARK}</span>
            <span className="nookpane-settings-brand-text">
              <span className="nookpane-settings-brand-title">{t("settings.brand")}</span>
              <span className="nookpane-settings-brand-sub">{t("settings.brandSub")}</span>
            </span>
          </div>
          <input ref={search} type="search" className="nookpane-field nookpane-settings-search" placeholder={t("settings.searchPlaceholder")}
            aria-label={t("settings.searchPlaceholder")} value={query} onChange={(e) => onSearch(e.currentTarget.value)} />
          <nav className="nookpane-settings-nav">
            {visible.length === 0 ? <p className="nookpane-settings-nav-empty">{t("settings.navEmpty")}</p> : null}
            {visible.map((s) => (
              <button key={s.id} type="button" className={`nookpane-settings-nav-item${s.id === section ? " active" : ""}`}
                data-settings-nav={s.id} aria-current={s.id === section ? "page" : undefined} onClick={() => setSection(s.id)}>
                {t(s.label)}
              </button>
            ))}
          </nav>
          <button type="button" className="nookpane-btn nookpane-settings-close" onClick={props.onCancel}>
            {t("settings.close")}
          </button>
        </aside>
        <div className="nookpane-settings-main">
          <div className="nookpane-settings-body">
            {section === "general" ? (
              <GeneralSettingsSection query={query} {...props} />
            ) : section === "appearance" ? (
              <AppearanceSettingsSection query={query} {...props} />
            ) : section === "ai" ? (
              <AiSettingsSection preferredScope={props.preferredScope} effectiveScope={props.effectiveScope}
                fileScopeAvailable={props.fileScopeAvailable} appFields={props.appFields} fileFields={props.fileFields}
                presets={props.presets} searchQuery={query} keyRemembered={props.keyRemembered}
                onDraftChange={(next) => {
                  draft.current = next;
                }} />
            ) : (
              <KeyboardSettingsSection query={query} />
            )}
          </div>
          {section === "ai" ? (
            <footer className="nookpane-settings-foot">
              <span className="nookpane-settings-foot-hint">{t("settings.nav.aiDesc")}</span>
              <button type="button" className="nookpane-btn" onClick={props.onCancel}>
                {t("settings.cancel")}
              </button>
              <button type="button" className="nookpane-btn nookpane-btn-primary" onClick={save}>
                {t("settings.save")}
              </button>
            </footer>
          ) : null}
        </div>
      </div>
    </div>
  );
}
