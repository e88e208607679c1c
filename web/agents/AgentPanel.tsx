import { useEffect, useLayoutEffect, useRef, useState, useSyncExternalStore } from "react";
import type { KeyboardEvent } from "react";
import { AGENT_STORAGE_LIMITS_MB, type AgentGranularity } from "../settings/appSettings";
import { command } from "../shell/commands";
import { openAgentSession } from "./agentSession";
import { AgentPanelController, PHASE_LABELS, type AgentPanelHost, type AgentPanelProps } from "./panelController";
import { describeLogEntry, flattenConfigOptions, folderName, GRANULARITY_LABELS, STEP_LABELS } from "./steps";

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
export function AgentPanel(props: AgentPanelProps & { onClose(): void; host?: AgentPanelHost }) {
  const [controller] = useState(() => new AgentPanelController(props.host ?? shellHost, props));
  controller.setProps(props);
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
    <aside className="nookpane-agent-panel" aria-label="外部 Agent 看板">
      <div className="nookpane-agent-head">
        <strong>外部 Agent</strong>
        <span className="nookpane-agent-sub">{PHASE_LABELS[s.phase]}</span>
        <button type="button" className="nookpane-btn" title="关闭面板" onClick={props.onClose}>
          ×
        </button>
      </div>

      <div className="nookpane-agent-config">
        <button type="button" className="nookpane-agent-link" onClick={() => controller.toggleSettings()}>
          {s.settingsOpen ? "▾" : "▸"} 启动设置（软件级，不进 .nook）
        </button>
        {s.settingsOpen ? (
          <div className="nookpane-agent-config-body">
            <label className="nookpane-agent-row">
              可执行文件
              <input
                value={s.programText}
                placeholder={s.defaults?.program ?? "dsh 或 DSH 安装路径"}
                onChange={(e) => controller.setProgramText(e.target.value)}
              />
            </label>
            <label className="nookpane-agent-row">
              参数（JSON 数组）
              <input value={s.argsText} onChange={(e) => controller.setArgsText(e.target.value)} />
            </label>
            <label className="nookpane-agent-row">
              存储上限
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
              显示粒度
              <select
                className="nookpane-agent-select"
                value={props.settings.granularity}
                onChange={(e) => controller.changeSettings({ granularity: e.target.value as AgentGranularity })}
              >
                {(Object.keys(GRANULARITY_LABELS) as AgentGranularity[]).map((g) => (
                  <option key={g} value={g}>
                    {GRANULARITY_LABELS[g]}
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
              停止
            </button>
          </>
        ) : s.phase === "replay" ? (
          <>
            <span className="nookpane-agent-replay-label">只读回放，不会向该会话写入</span>
            {props.onPlaceRun ? (
              <button type="button" className="nookpane-btn primary" onClick={() => controller.placeRun()}>
                放到画布
              </button>
            ) : null}
            <button type="button" className="nookpane-btn" onClick={() => controller.endReplay()}>
              结束回放
            </button>
          </>
        ) : (
          <button
            type="button"
            className="nookpane-btn primary"
            disabled={s.phase === "starting"}
            onClick={() => void controller.start()}
          >
            {s.phase === "starting" ? "启动中…" : "启动 DSH 会话"}
          </button>
        )}
      </div>

      {s.error ? <div className="nookpane-agent-error">{s.error}</div> : null}

      {listing ? (
        <div className="nookpane-agent-logs">
          <div className="nookpane-agent-logs-head">
            <span>已有 DSH 会话（只读）</span>
            <button
              type="button"
              className="nookpane-agent-link"
              disabled={s.logsLoading}
              onClick={() => void controller.loadLogs()}
            >
              {s.logsLoading ? "读取中…" : "刷新"}
            </button>
          </div>
          {s.logs.length === 0 && !s.logsLoading ? (
            <div className="nookpane-agent-empty">
              未找到 ~/.dsh/sessions 下的会话。先在 DSH 里产生一段对话，再回来刷新。
            </div>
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
          <div className="nookpane-agent-empty">启动后在下方输入消息。步骤来自 ACP 的 session/update，不是解析终端输出。</div>
        ) : (
          s.steps.map((step) => (
            <div key={step.id} className={`nookpane-agent-step is-${step.kind}`}>
              <div className="nookpane-agent-step-head">
                <span className="nookpane-agent-kind">{STEP_LABELS[step.kind]}</span>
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
        {s.awaiting ? <div className="nookpane-agent-thinking">等待 agent…</div> : null}
      </div>

      {s.permission ? (
        <div className="nookpane-agent-permission">
          <div className="nookpane-agent-permission-title">权限请求：{s.permission.title}</div>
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
              拒绝
            </button>
          </div>
        </div>
      ) : null}

      <div className="nookpane-agent-composer">
        <textarea
          value={composer}
          disabled={!live}
          placeholder={
            live ? "输入消息，Enter 发送，Shift+Enter 换行" : s.phase === "replay" ? "只读回放：不能向该会话发送消息" : "先启动会话"
          }
          onChange={(e) => setComposer(e.target.value)}
          onKeyDown={onComposerKey}
        />
        <div className="nookpane-agent-composer-row">
          <span className="nookpane-agent-hint">图片/文件/选区等输入下一步接入（resource_link）</span>
          <button
            type="button"
            className="nookpane-btn primary"
            disabled={!live || s.awaiting || !composer.trim()}
            onClick={send}
          >
            发送
          </button>
        </div>
      </div>
    </aside>
  );
}
