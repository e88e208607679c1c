// What a question sends: the notes whose arrows lead into it, however far back, and the prompt built from them.

import type { BoardNode, NodeType, Scene } from "../board/types";
import { ANSWER_SUMMARY_MAX } from "../board/kinds/textStyle";

export interface AskContextEntry {
  id: string;
  type: string;
  text: string;
  charCount: number;
  distance: number;
}

export interface AskContext {
  askId: string;
  question: string;
  nodes: AskContextEntry[];
  totalChars: number;
  truncated: boolean;
  truncatedCount: number;
  cycleDetected: boolean;
  maxChars: number;
}

export const DEFAULT_CONTEXT_CHARS = 32000;
/** The shortest summary the model is asked for. */
const SUMMARY_MIN = 50;

const str = (v: unknown) => (typeof v === "string" ? v.trim() : "");

// The kinds that carry text into a context, and where they keep it.
const CONTEXT_TEXT_KEY: Partial<Record<NodeType, string>> = { sticky: "text", text: "text", shape: "text", frame: "title", connector: "label" };

/** The text a node adds to a question's context; "" for a node without any. */
export function nodeContextText(node: BoardNode): string {
  const key = CONTEXT_TEXT_KEY[node.type as NodeType];
  return key ? str(node.props[key]) : "";
}

function answersQuestion(node: BoardNode, askId: string): boolean {
  const meta = node.props.aiMeta;
  return node.props.aiRole === "answer" && !!meta && typeof meta === "object" && (meta as { askId?: unknown }).askId === askId;
}

export function buildAskContext(scene: Scene, askId: string, maxChars = DEFAULT_CONTEXT_CHARS): AskContext {
  const byId = new Map(scene.nodes.map((n) => [n.id, n]));
  // Context flows along the arrows: a connector's start leads into its end.
  const preds = new Map<string, string[]>();
  for (const n of scene.nodes) {
    if (n.type !== "connector") continue;
    const from = n.props.startId;
    const to = n.props.endId;
    if (typeof from !== "string" || typeof to !== "string" || !from || !to) continue;
    const list = preds.get(to);
    if (list) list.push(from);
    else preds.set(to, [from]);
  }

  const distance = new Map<string, number>();
  const order: string[] = [];
  const visited = new Set<string>([askId]);
  let cycleDetected = false;
  const queue: string[] = [];
  for (const p of preds.get(askId) ?? []) {
    if (!distance.has(p)) {
      distance.set(p, 1);
      order.push(p);
    }
    queue.push(p);
  }
  for (let i = 0; i < queue.length; i++) {
    const id = queue[i];
    if (visited.has(id)) {
      cycleDetected = true;
      continue;
    }
    visited.add(id);
    const d = distance.get(id) ?? 1;
    for (const p of preds.get(id) ?? []) {
      if (p === askId) cycleDetected = true;
      else if (distance.has(p)) {
        if (visited.has(p)) cycleDetected = true;
      } else {
        distance.set(p, d + 1);
        order.push(p);
        queue.push(p);
      }
    }
  }

  const entries: AskContextEntry[] = [];
  for (const id of order) {
    const node = byId.get(id);
    if (id === askId || !node || answersQuestion(node, askId)) continue;
    const text = nodeContextText(node);
    if (!text) continue;
    entries.push({ id, type: node.type, text, charCount: Array.from(text).length, distance: distance.get(id)! });
  }
  entries.sort((a, b) => b.distance - a.distance || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0));

  let total = entries.reduce((sum, e) => sum + e.charCount, 0);
  let dropped = 0;
  while (entries.length > 0 && total > maxChars) {
    total -= entries.shift()!.charCount;
    dropped++;
  }
  const ask = byId.get(askId);
  return {
    askId,
    question: ask ? str(ask.props.text) : "",
    nodes: entries,
    totalChars: total,
    truncated: dropped > 0,
    truncatedCount: dropped,
    cycleDetected,
    maxChars,
  };
}

const SYSTEM_PROMPT = [
  "You are a whiteboard assistant for sticky-note Q&A.",
  "Reply in the same language as the question when possible.",
  "",
  "Context rules:",
  "- The Context section is often empty. That is normal — many questions are self-contained.",
  "- If Context is empty or unrelated, answer the question directly. Do NOT refuse, and do NOT emphasize missing context.",
  "- If Context is present and relevant, prefer it; mention conflicts briefly if any.",
  "- Only say board-specific facts are missing when the question clearly needs them and they are not in Context.",
  "",
  "You MUST reply in this exact two-part format (no markdown fences around the markers):",
  "<<<SUMMARY>>>",
  `Card-header summary: aim for at least ${SUMMARY_MIN} characters so readers get useful skim info, and at most ${ANSWER_SUMMARY_MAX} characters (hard limit that fits the header). Prefer 1–2 sentences; no line breaks.`,
  "<<<BODY>>>",
  "Full answer body in markdown (details, lists, reasoning).",
].join("\n");

export function buildAskPrompt(context: AskContext): { system: string; user: string } {
  const lines = ["## Context"];
  if (context.nodes.length === 0) {
    lines.push("(none — answer the question on its own; do not complain about missing context)", "");
  } else {
    for (const e of context.nodes) lines.push(`### [${e.type} ${e.id}]`, e.text, "");
  }
  lines.push("## Question", context.question || "(empty)");
  return { system: SYSTEM_PROMPT, user: lines.join("\n") };
}
