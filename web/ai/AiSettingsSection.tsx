// The AI page of the settings dialog: where the connection settings live (this device, or the open board for
// everything but the key), the provider presets and the four fields. Nothing is stored here: every change is
// reported as a draft, which the dialog's Save stores.

import { useEffect, useRef, useState } from "react";
import type { ReactNode } from "react";
import { useT } from "../settings/messages";
import { SectionHeading, SettingsCard } from "../settings/dialog/SettingsCard";
import { termsMatch } from "../settings/dialog/settingsSearch";
import { useTypedText } from "../settings/dialog/useTypedText";
import { DEFAULT_AI_SETTINGS, type AiPreset, type AiScope, type AiSettings, type AiSettingsDraft } from "./settings";

export interface AiSettingsSectionProps {
  preferredScope: AiScope;
  effectiveScope: AiScope;
  fileScopeAvailable: boolean;
  appFields: AiSettings;
  fileFields: AiSettings;
  presets: readonly AiPreset[];
  searchQuery: string;
  onDraftChange: (draft: AiSettingsDraft) => void;
  /** False when the key cannot be kept beyond this session (no keyring answers). */
  keyRemembered?: boolean | null;
}

/** The hint of the storage card, by the scope chosen and the scope in force. */
export function aiStorageHint(selected: AiScope, effective: AiScope, fileScopeAvailable: boolean): { key: string; scopeKey?: string } {
  if (selected === "file" && !fileScopeAvailable) return { key: "settings.ai.hintFileUnavailable" };
  if (effective !== selected) {
    return { key: "settings.ai.hintEffectiveApp", scopeKey: selected === "file" ? "settings.ai.scopeFileLabel" : "settings.ai.scopeAppLabel" };
  }
  return { key: selected === "file" ? "settings.ai.hintFile" : "settings.ai.hintApp" };
}

/** A typed context size: a number, or the default for an entry that is no number or is 0. */
export function typedContextChars(text: string): number {
  const n = Number(text);
  return Number.isNaN(n) || n === 0 ? DEFAULT_AI_SETTINGS.maxContextChars : n;
}

export function AiSettingsSection(props: AiSettingsSectionProps) {
  const t = useT();
  const [scope, setScope] = useState<AiScope>(props.preferredScope);
  const [appFields, setAppFields] = useState<AiSettings>(props.appFields);
  const [fileFields, setFileFields] = useState<AiSettings>(props.fileFields);

  // Fresh copies whenever the settings handed in change.
  useEffect(() => setScope(props.preferredScope), [props.preferredScope]);
  useEffect(() => setAppFields(props.appFields), [props.appFields]);
  useEffect(() => setFileFields(props.fileFields), [props.fileFields]);

  const report = useRef(props.onDraftChange);
  report.current = props.onDraftChange;
  useEffect(() => {
    report.current({
      preferredScope: props.fileScopeAvailable ? scope : "app",
      appFields,
      fileFields: { ...fileFields, apiKey: "" },
    });
  }, [scope, appFields, fileFields, props.fileScopeAvailable]);

  const editingFile = scope === "file";
  const fields = editingFile ? fileFields : appFields;
  const setFields = (change: Partial<AiSettings>) =>
    (editingFile ? setFileFields : setAppFields)((current) => ({ ...current, ...change }));
  const copyToOther = () => {
    const { baseUrl, model, maxContextChars } = fields;
    (editingFile ? setAppFields : setFileFields)((current) => ({ ...current, baseUrl, model, maxContextChars }));
  };

  const hint = aiStorageHint(scope, props.effectiveScope, props.fileScopeAvailable);
  const hintText = t(hint.key, hint.scopeKey ? { scope: t(hint.scopeKey) } : undefined);
  const fileTabDisabled = !props.fileScopeAvailable && scope !== "file";

  const cards: { id: string; terms: readonly string[]; view: ReactNode }[] = [
    {
      id: "storage",
      terms: ["storage", "scope", "存于软件", "存于文件", "file", "app", t("settings.ai.storage"), t("settings.ai.scopeApp"), t("settings.ai.scopeFile")],
      view: (
        <SettingsCard title={t("settings.ai.storage")} description={hintText}>
          <div className="nookpane-settings-choices" role="tablist">
            <button type="button" role="tab" aria-selected={!editingFile} className={`nookpane-settings-choice${editingFile ? "" : " active"}`}
              onClick={() => setScope("app")}>
              {t("settings.ai.scopeApp")}
            </button>
            <button type="button" role="tab" aria-selected={editingFile} className={`nookpane-settings-choice${editingFile ? " active" : ""}`}
              disabled={fileTabDisabled} title={t(props.fileScopeAvailable ? "settings.ai.scopeFileOk" : "settings.ai.scopeFileDisabled")}
              onClick={() => setScope("file")}>
              {t("settings.ai.scopeFile")}
            </button>
          </div>
        </SettingsCard>
      ),
    },
    {
      id: "provider",
      terms: ["ai", "base url", "api key", "model", "context", "gemini", "openai", t("settings.ai.provider"), t("settings.ai.baseUrl"),
        t("settings.ai.apiKey"), t("settings.ai.model"), t("settings.ai.maxContext")],
      view: (
        <SettingsCard title={t("settings.ai.provider")} stacked>
          <div className="nookpane-settings-ai-provider">
            <div className="nookpane-settings-choices">
              {props.presets.map((p) => (
                <button key={p.id} type="button" className="nookpane-settings-choice" title={`${p.baseUrl} · ${p.model}`}
                  data-ai-preset={p.id} onClick={() => setFields({ baseUrl: p.baseUrl, model: p.model })}>
                  {p.label}
                </button>
              ))}
            </div>
            <AiField label={t("settings.ai.baseUrl")}>
              <input type="text" className="nookpane-field" spellCheck={false} placeholder={props.presets[0]?.baseUrl}
                aria-label={t("settings.ai.baseUrl")} value={fields.baseUrl} onChange={(e) => setFields({ baseUrl: e.currentTarget.value })} />
            </AiField>
            <AiField label={t("settings.ai.apiKey")} note={t("settings.ai.apiKeyNote")}>
              <input type="password" className="nookpane-field" autoComplete="off" spellCheck={false}
                placeholder={t("settings.ai.apiKeyPlaceholder")} aria-label={t("settings.ai.apiKey")} value={appFields.apiKey}
                onChange={(e) => {
                  const apiKey = e.currentTarget.value;
                  setAppFields((current) => ({ ...current, apiKey }));
                }} />
              {props.keyRemembered === false ? <span className="nookpane-settings-ai-warning">{t("settings.ai.keySessionOnly")}</span> : null}
            </AiField>
            <AiField label={t("settings.ai.model")}>
              <input type="text" className="nookpane-field" spellCheck={false} placeholder="gemini-3.5-flash" aria-label={t("settings.ai.model")}
                value={fields.model} onChange={(e) => setFields({ model: e.currentTarget.value })} />
            </AiField>
            <AiField label={t("settings.ai.maxContext")}>
              <ContextCharsInput label={t("settings.ai.maxContext")} value={fields.maxContextChars}
                onChange={(maxContextChars) => setFields({ maxContextChars })} />
            </AiField>
            <button type="button" className="nookpane-btn" disabled={!props.fileScopeAvailable} title={t("settings.ai.copyHint")}
              onClick={copyToOther}>
              {editingFile ? t("settings.ai.copyToApp") : t("settings.ai.copyToFile")}
            </button>
          </div>
        </SettingsCard>
      ),
    },
  ];

  return (
    <section className="nookpane-settings-section" data-settings-section="ai">
      <SectionHeading title={t("settings.ai.title")} description={t("settings.ai.desc")} />
      {cards.filter((c) => termsMatch(c.terms, props.searchQuery)).map((c) => <div key={c.id}>{c.view}</div>)}
    </section>
  );
}

function AiField(props: { label: string; note?: string; children: ReactNode }) {
  return (
    <label className="nookpane-settings-ai-field">
      <span className="nookpane-settings-ai-label">
        {props.label}
        {props.note ? <span className="nookpane-settings-ai-note"> · {props.note}</span> : null}
      </span>
      {props.children}
    </label>
  );
}

/** The size it stands for is reported as it is typed. */
function ContextCharsInput(props: { label: string; value: number; onChange: (value: number) => void }) {
  const typed = useTypedText(String(props.value));
  return (
    <input type="number" className="nookpane-field" min={1000} aria-label={props.label} value={typed.text}
      onFocus={typed.onFocus} onBlur={typed.onBlur}
      onChange={(e) => {
        typed.setText(e.currentTarget.value);
        props.onChange(typedContextChars(e.currentTarget.value));
      }} />
  );
}
