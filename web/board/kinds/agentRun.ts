import type { AgentRunProps } from "../types";
import { defaultSizeLimits, type KindModule, noAssets, noTextEdit } from "./kind";

export const AGENT_RUN_MAX_STEPS = 500;
export const AGENT_RUN_MAX_BODY = 4000;

export const agentRunKind: KindModule<"agentRun"> = {
  type: "agentRun",
  idPrefix: "agentRun",
  rotatable: true,
  answerNote: null,
  hasText: false,
  textEdit: noTextEdit,
  kanban: null,
  toolbarSections: { text: null, appearance: { fill: false, border: false, opacity: false, media: false }, content: false, arrange: true, common: true },
  zBand: "node",
  assetIds: noAssets,
  absent: {},
  sizeLimits: defaultSizeLimits,
};

export function agentRunSize(opts: { width?: number; height?: number } = {}): { width: number; height: number } {
  const w = typeof opts.width === "number" && Number.isFinite(opts.width) && opts.width ? opts.width : 460;
  const h = typeof opts.height === "number" && Number.isFinite(opts.height) && opts.height ? opts.height : 340;
  return { width: Math.max(240, w), height: Math.max(160, h) };
}

/** A copy of the run with at most 500 steps, each body cut to 4000 characters. */
export function newAgentRunProps(run: AgentRunProps): AgentRunProps {
  const props: AgentRunProps = structuredClone(run ?? {});
  if (Array.isArray(props.steps)) {
    props.steps = props.steps.slice(0, AGENT_RUN_MAX_STEPS).map((s) =>
      s && typeof s.body === "string" && s.body.length > AGENT_RUN_MAX_BODY ? { ...s, body: s.body.slice(0, AGENT_RUN_MAX_BODY) } : s,
    );
  }
  return props;
}
