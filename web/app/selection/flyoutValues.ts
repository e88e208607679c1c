// What the toolbar's own flyouts write: a node's link, a sticky's tags, and the GIF bar's playback props.

import type { EditorPort } from "../../board/editor/port";
import { sanitizeHref } from "../../board/links";
import type { BoardNode, Tag } from "../../board/types";
import { writeProps } from "./writes";

export type ApplyRichLink = (id: string, href: string) => void;

/**
 * Saves the link form. On a sticky or text node with a rich-text service the address links the selected text;
 * elsewhere it is the node's own link, removed when the cleaned address is empty (a script address cleans to
 * empty, so it can never be stored).
 */
export function saveLink(editor: EditorPort, node: BoardNode, text: string, onApplyRichLink?: ApplyRichLink): void {
  const href = sanitizeHref(text);
  if ((node.type === "sticky" || node.type === "text") && onApplyRichLink) {
    if (!node.locked) onApplyRichLink(node.id, href);
    return;
  }
  writeProps(editor, [node.id], { href: href || undefined });
}

export function appendTag(editor: EditorPort, node: BoardNode, text: string, color: string): boolean {
  const trimmed = text.trim();
  if (!trimmed || node.type !== "sticky") return false;
  const tags = Array.isArray(node.props.tags) ? (node.props.tags as Tag[]) : [];
  writeProps(editor, [node.id], { tags: [...tags, { text: trimmed, color }] });
  return true;
}

// ---- GIF playback ----

const SPEEDS = [0.5, 1, 1.5, 2];

export function nextGifSpeed(speed: unknown): number {
  const s = typeof speed === "number" && Number.isFinite(speed) ? speed : 1;
  const i = SPEEDS.findIndex((v) => Math.abs(v - s) <= 0.01);
  return i < 0 ? SPEEDS[0] : SPEEDS[(i + 1) % SPEEDS.length];
}

export function steppedGifFrame(frame: unknown, delta: number, count: number): number {
  const n = Math.max(1, count);
  const f = typeof frame === "number" && Number.isFinite(frame) ? Math.trunc(frame) : 0;
  return (((f + delta) % n) + n) % n;
}

export const gifPlaying = (node: BoardNode) => node.props.gifPlaying !== false;

const ADDRESS = /\b(?:https?:\/\/[^\s<>"']+|mailto:[^\s<>"']+|www\.[^\s<>"']+|[\w.+-]+@[\w-]+(?:\.[\w-]+)+)/i;

/** The first web or mail address written in a text, as a link would store it; "" when there is none. */
export function firstAddressIn(text: string): string {
  const m = ADDRESS.exec(text);
  if (!m) return "";
  const found = m[0].replace(/[.,;:!?)\]]+$/, "");
  return sanitizeHref(/^[\w.+-]+@/.test(found) ? `mailto:${found}` : found);
}

/**
 * The link form's first value for a sticky or text node: its own link, a link in its text, else an address in
 * the page's selected text or in the note's text.
 */
export function initialRichLink(node: BoardNode, selectedText: string): string {
  const own = node.props.href;
  if (typeof own === "string" && own) return own;
  const runs = Array.isArray(node.props.runs) ? (node.props.runs as { href?: unknown }[]) : [];
  const inRun = runs.find((r) => r && typeof r.href === "string" && r.href);
  if (inRun) return inRun.href as string;
  return firstAddressIn(selectedText) || firstAddressIn(typeof node.props.text === "string" ? node.props.text : "");
}
