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

/** Asset ids the nodes refer to, distinct, in first-seen order. */
export function sceneAssetIds(nodes: readonly BoardNode[]): string[] {
  const out: string[] = [];
  const seen = new Set<string>();
  const add = (v: unknown) => {
    if (typeof v === "string" && v !== "" && !seen.has(v)) {
      seen.add(v);
      out.push(v);
    }
  };
  for (const n of nodes) {
    const p = n.props ?? {};
    switch (n.type) {
      case "image":
      case "pdf":
        add(p.assetId);
        break;
      case "video":
        add(p.assetId);
        add(p.posterAssetId);
        break;
      case "fileLink":
        add(p.iconAssetId);
        break;
      case "nestedBoard":
        add(p.thumbAssetId);
        break;
      case "web":
        if (p.mode === "local") add(p.assetId);
        break;
      default:
        break;
    }
  }
  return out;
}

export function isAiAnswer(node: BoardNode | null | undefined): boolean {
  return !!node && (node.type === "sticky" || node.type === "text") && node.props?.aiRole === "answer";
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
