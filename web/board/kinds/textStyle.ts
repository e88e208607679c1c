import type { BoardNode, Run } from "../types";

export type LineKind = "body" | "answer" | "card" | "frame" | "cardSummary" | "cardBody" | "code";

const LINE_FACTOR: Record<LineKind, number> = {
  body: 1.35,
  answer: 1.22,
  card: 1.25,
  frame: 1.2,
  cardSummary: 17 / 13,
  cardBody: 17 / 12,
  code: 20 / 13,
};

/** Line height shared by the renderer and the layout. */
export function lineHeightFor(kind: LineKind, fontSize: number): number {
  return Math.max(0, fontSize) * LINE_FACTOR[kind];
}

export const TEXT_PADDING = 4;
export const DEFAULT_TEXT_FONT_SIZE = 16;
export const TOOLBAR_FONT_SIZES = [4, 8, 10, 12, 14, 18, 24, 32, 48, 64] as const;
export const FONT_SIZE_STEP = 2;
export const FONT_SIZE_MIN = 4;
export const FONT_SIZE_MAX = 256;

/** Collapsed header of an AI answer note (18 × 3 cells of 32). */
export const ANSWER_HEADER_WIDTH = 576;
export const ANSWER_HEADER_HEIGHT = 96;
export const ANSWER_SUMMARY_MAX = 140;
export const ANSWER_FALLBACK_SUMMARY = "AI 回答";

/** Shortens a text to what fits the collapsed header of an answer note. */
export function answerSummary(text: string): string {
  const flat = (text ?? "").replace(/\s+/g, " ").trim();
  if (flat === "") return ANSWER_FALLBACK_SUMMARY;
  const chars = Array.from(flat);
  if (chars.length <= ANSWER_SUMMARY_MAX) return flat;
  const cut = chars.slice(0, ANSWER_SUMMARY_MAX - 1).join("").trimEnd();
  return cut === "" ? ANSWER_FALLBACK_SUMMARY : `${cut}…`;
}

/** Size limits of an AI answer note, or null when the node is not one; for the kinds that can be answer notes. */
export function answerSizeLimits(node: BoardNode, width: number, height: number): { width: number; height: number } | null {
  if (node.props?.aiRole !== "answer") return null;
  const meta = node.props.aiMeta as { bodyCollapsed?: unknown } | undefined;
  const collapsed = meta?.bodyCollapsed === true;
  return {
    width: Math.max(ANSWER_HEADER_WIDTH, width),
    height: collapsed ? ANSWER_HEADER_HEIGHT : Math.max(3 * ANSWER_HEADER_HEIGHT, height),
  };
}

/** A node's runs that hold text; anything else stored there is skipped. */
export function runsOf(node: BoardNode): Run[] {
  const runs = node.props.runs;
  return Array.isArray(runs) ? runs.filter((r): r is Run => !!r && typeof r === "object" && typeof (r as Run).text === "string") : [];
}

/** The node's text: `text`, else its runs joined. */
export function plainTextOf(node: BoardNode): string {
  const t = node.props.text;
  if (typeof t === "string" && t.length > 0) return t;
  return runsOf(node).map((r) => r.text).join("");
}
