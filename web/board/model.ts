import type { Background, BoardMeta, BoardNode, Scene, ViewSlotKey } from "./types";

export function emptyScene(): Scene {
  return { version: 1, nodes: [] };
}

export function defaultMeta(title = "Untitled"): BoardMeta {
  return { title, viewport: { x: 0, y: 0, zoom: 1 } };
}

/** Anything but "dots" or "blank" (absent, "grid", unknown) reads as the grid. */
export function normalizeBackground(value: unknown): Background {
  return value === "dots" || value === "blank" ? value : "grid";
}

export interface ViewSlotKeyEvent {
  code: string;
  altKey?: boolean;
  ctrlKey?: boolean;
  metaKey?: boolean;
  shiftKey?: boolean;
  repeat?: boolean;
}

export type ViewSlotAction =
  | { action: "ignore"; slot: ViewSlotKey | null }
  | { action: "remember" | "recall"; slot: ViewSlotKey };

export function viewSlotKeyAction(
  ev: ViewSlotKeyEvent,
  ctx: { editing: boolean; typing: boolean },
): ViewSlotAction {
  const m = /^Digit([0-9])$/.exec(ev.code ?? "");
  if (!m) return { action: "ignore", slot: null };
  const slot = m[1] as ViewSlotKey;
  if (ctx.editing || ctx.typing || ev.ctrlKey || ev.metaKey || ev.shiftKey) return { action: "ignore", slot };
  if (ev.altKey) return ev.repeat ? { action: "ignore", slot } : { action: "remember", slot };
  return { action: "recall", slot };
}

export function isViewSlotKey(slot: unknown): slot is ViewSlotKey {
  return typeof slot === "string" && /^[0-9]$/.test(slot);
}

/** round(deg / step) × step; a step that is not a positive finite number leaves the angle alone. */
export function snapAngle(degrees: number, step = 45): number {
  if (!(typeof step === "number" && Number.isFinite(step) && step > 0)) return degrees;
  return Math.round(degrees / step) * step;
}
