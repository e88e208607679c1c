import { useEffect, useLayoutEffect, useRef, useState, useSyncExternalStore } from "react";
import type { KeyboardEvent } from "react";
import { AGENT_STORAGE_LIMITS_MB, type AgentGranularity } from "../settings/appSettings";
import { useT } from "../settings/messages";
import { command } from "../shell/commands";
import { openAgentSession } from "./agentSession";
import { AgentPanelController, PHASE_LABEL_KEYS, type AgentPanelHost, type AgentPanelProps } from "./panelController";
import { describeLogEntry, flattenConfigOptions, folderName, GRANULARITY_LABEL_KEYS, STEP_LABEL_KEYS } from "./steps";

const shellHost: AgentPanelHost = {
  launchDefaults: () => command("agent_launch_defaults"),
  listLogs: () => command("agent_session_logs"),
  readLog: (path) => command("agent_session_read", { path }),
  openSession: openAgentSession,
};

const LOGS_SHOWN = 12;

/** A status from the agent as one class-name word. */
function classWord(text: string): string {
  return text.toLowerCase().replace(/[^a-z0-9_-]+/g, "-");
}

/** The side panel that drives an external coding agent and replays its earlier sessions. */
export function AgentPanel(props: Omit<AgentPanelProps, "t"> & { onClose(): void; host?: AgentPanelHost }) {
  const t = useT();
  const [controller] = useState(() => new AgentPanelController(props.host ?? shellHost, { ...props, t }));
  controller.setProps({ ...props, t });
  const s = useSyncExternalStore(controller.subscribe, controller.getState);
  const [composer, setComposer] = useState("");
  const stepsRef = useRef<HTMLDivElement>(null);

  useEffect(() => {
    void controller.mount();
    return () => void controller.unmount();
  }, [controller]);
  useLayoutEffect(() => {
    const el = stepsRef.current;
    if (el) el.scrollTop = el.scrollHeight;
  }, [s.steps]);

  const live = s.phase === "live";
  const listing = s.phase === "idle" || s.phase === "stopped";
  const send = () => {
    if (!live || s.awaiting || !composer.trim()) return;
    const text = composer;
    setComposer("");
    void controller.send(text);
  };
  const onComposerKey = (e: KeyboardEvent<HTMLTextAreaElement>) => {
    if (e.key === "Enter" && !e.shiftKey && !e.nativeEvent.isComposing) {
      e.preventDefault();
      send();
    }
  };

  return (
    <aside className="nookpane-agent-panel" aria-label={t("agent.panel")}>
      <div className="nookpane-agent-head">
        <strong>{t("agent.title")}</strong>
        <span className="nookpane-agent-sub">{t(PHASE_LABEL_KEYS[s.phase])}</span>
        <button type="button" className="nookpane-btn" title={t("agent.close")} onClick={props.onClose}>
          ×
        </button>
      </div>

      <div className="nookpane-agent-config">
        <button type="button" className="nookpane-agent-link" onClick={() => controller.toggleSettings()}>
          {s.settingsOpen ? "▾" : "▸"} {t("agent.launchSettings")}
        </button>
        {s.settingsOpen ? (
          <div className="nookpane-agent-config-body">
            <label className="nookpane-agent-row">
              {t("agent.program")}
              <input
                value={s.programText}
                placeholder={s.defaults?.program ?? t("agent.programPlaceholder")}
                onChange={(e) => controller.setProgramText(e.target.value)}
              />
            </label>
            <label className="nookpane-agent-row">
              {t("agent.args")}
              <input value={s.argsText} onChange={(e) => controller.setArgsText(e.target.value)} />
            </label>
            <label className="nookpane-agent-row">
              {t("agent.storageLimit")}
              <select
                className="nookpane-agent-select"
                value={props.settings.storageLimitMb}
                onChange={(e) => controller.changeSettings({ storageLimitMb: Number(e.target.value) })}
              >
                {AGENT_STORAGE_LIMITS_MB.map((mb) => (
                  <option key={mb} value={mb}>
                    {mb} MB
                  </option>
                ))}
              </select>
            </label>
            <label className="nookpane-agent-row">
              {t("agent.granularity")}
              <select
                className="nookpane-agent-select"
                value={props.settings.granularity}
                onChange={(e) => controller.changeSettings({ granularity: e.target.value as AgentGranularity })}
              >
                {(Object.keys(GRANULARITY_LABEL_KEYS) as AgentGranularity[]).map((g) => (
                  <option key={g} value={g}>
                    {t(GRANULARITY_LABEL_KEYS[g])}
                  </option>
                ))}
              </select>
            </label>
          </div>
        ) : null}
      </div>

      <div className="nookpane-agent-toolbar">
        {live ? (
          <>
            {s.configOptions.map((o) => (
              <label key={o.id} className="nookpane-agent-row">
                {o.name}
                <select
                  className="nookpane-agent-select"
                  value={o.currentValue}
                  onChange={(e) => void controller.setConfig(o.id, e.target.value)}
                >
                  {flattenConfigOptions(o.options).map((c) => (
                    <option key={c.value} value={c.value}>
                      {c.name}
                    </option>
                  ))}
                </select>
              </label>
            ))}
            <button type="button" className="nookpane-btn" onClick={() => void controller.stop()}>
              {t("agent.stop")}
            </button>
          </>
        ) : s.phase === "replay" ? (
          <>
            <span className="nookpane-agent-replay-label">{t("agent.replayNote")}</span>
            {props.onPlaceRun ? (
              <button type="button" className="nookpane-btn primary" onClick={() => controller.placeRun()}>
                {t("agent.placeRun")}
              </button>
            ) : null}
            <button type="button" className="nookpane-btn" onClick={() => controller.endReplay()}>
              {t("agent.endReplay")}
            </button>
          </>
        ) : (
          <button
            type="button"
            className="nookpane-btn primary"
            disabled={s.phase === "starting"}
            onClick={() => void controller.start()}
          >
            {s.phase === "starting" ? t("agent.phase.starting") : t("agent.start")}
          </button>
        )}
      </div>

      {s.error ? <div className="nookpane-agent-error">{s.error}</div> : null}

      {listing ? (
        <div className="nookpane-agent-logs">
          <div className="nookpane-agent-logs-head">
            <span>{t("agent.logs")}</span>
            <button
              type="button"
              className="nookpane-agent-link"
              disabled={s.logsLoading}
              onClick={() => void controller.loadLogs()}
            >
              {s.logsLoading ? t("agent.logsLoading") : t("agent.logsRefresh")}
            </button>
          </div>
          {s.logs.length === 0 && !s.logsLoading ? (
            <div className="nookpane-agent-empty">{t("agent.logsEmpty")}</div>
          ) : (
            <div className="nookpane-agent-log-list">
              {s.logs.slice(0, LOGS_SHOWN).map((entry) => (
                <button
                  type="button"
                  key={entry.path}
                  className="nookpane-agent-log-item"
                  title={entry.path}
                  onClick={() => void controller.replay(entry)}
                >
                  <strong>{folderName(entry.cwd)}</strong>
                  <span>{describeLogEntry(entry)}</span>
                </button>
              ))}
            </div>
          )}
        </div>
      ) : null}

      {s.phase === "replay" && s.replayed ? (
        <div className="nookpane-agent-replay-meta" title={s.replayed.path}>
          {describeLogEntry(s.replayed)}
        </div>
      ) : null}

      <div className="nookpane-agent-steps" ref={stepsRef}>
        {s.steps.length === 0 ? (
          <div className="nookpane-agent-empty">{t("agent.stepsEmpty")}</div>
        ) : (
          s.steps.map((step) => (
            <div key={step.id} className={`nookpane-agent-step is-${step.kind}`}>
              <div className="nookpane-agent-step-head">
                <span className="nookpane-agent-kind">{t(STEP_LABEL_KEYS[step.kind])}</span>
                {step.status ? (
                  <span className={`nookpane-agent-status is-${classWord(step.status)}`}>{step.status}</span>
                ) : null}
                {step.kind !== "user" && step.kind !== "message" ? (
                  <span className="nookpane-agent-title">{step.title}</span>
                ) : null}
              </div>
              {step.body ? <pre className="nookpane-agent-body">{step.body}</pre> : null}
            </div>
          ))
        )}
        {s.awaiting ? <div className="nookpane-agent-thinking">{t("agent.awaiting")}</div> : null}
      </div>

      {s.permission ? (
        <div className="nookpane-agent-permission">
          <div className="nookpane-agent-permission-title">{t("agent.permission", { title: s.permission.title })}</div>
          <div className="nookpane-agent-permission-actions">
            {s.permission.options.map((o) => (
              <button
                type="button"
                key={o.optionId}
                className="nookpane-btn"
                onClick={() => controller.choosePermission(o.optionId)}
              >
                {o.name}
              </button>
            ))}
            <button type="button" className="nookpane-btn" onClick={() => controller.choosePermission(null)}>
              {t("agent.deny")}
            </button>
          </div>
        </div>
      ) : null}

      <div className="nookpane-agent-composer">
        <textarea
          value={composer}
          disabled={!live}
          placeholder={
            live ? t("agent.composer.live") : s.phase === "replay" ? t("agent.composer.replay") : t("agent.composer.idle")
          }
          onChange={(e) => setComposer(e.target.value)}
          onKeyDown={onComposerKey}
        />
        <div className="nookpane-agent-composer-row">
          <span className="nookpane-agent-hint">{t("agent.composerHint")}</span>
          <button
            type="button"
            className="nookpane-btn primary"
            disabled={!live || s.awaiting || !composer.trim()}
            onClick={send}
          >
            {t("agent.send")}
          </button>
        </div>
      </div>
    </aside>
  );
}
