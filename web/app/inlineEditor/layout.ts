// Where the in-place editor sits and how its text looks, per node kind, so that typing looks like typing on the
// board: the node's own size, family, weight, alignment and colour at the current zoom.

import { assertNever } from "../../board/assertNever";
import { nodeConnectorPath } from "../../board/connectorPath";
import { currentContentPalette, nodeFillColor, resolveColor, resolveTextColor } from "../../board/palette";
import { isNodeType, type BoardNode, type Viewport } from "../../board/types";
import { boardHeaderHeight, cardHeaderHeight, listHeaderHeight } from "../../canvas/nodes/kanbanHeaders";
import { CODE_FONT_STACK, CODE_PADDING, codeFontSize, codeTheme } from "../../canvas/codeBlocks/languages";
import { fontStack } from "../../canvas/nodes/textObjects";
import type { KanbanField } from "../../canvas/editing/textEditing";

export interface EditTypography {
  fontSize: number;
  /** A CSS font stack. */
  fontFamily: string;
  fontWeight: number;
  fontStyle: "normal" | "italic";
  textAlign: "left" | "center" | "right" | "justify";
  color: string;
  padding: number;
}

/** Line heights as factors of the font size. */
export const LINE = { body: 1.35, answer: 1.22, card: 1.25, frame: 1.2, cardSummary: 17 / 13, cardBody: 17 / 12, code: 20 / 13 } as const;

const num = (v: unknown): number | undefined => (typeof v === "number" && Number.isFinite(v) ? v : undefined);
const alignOf = (v: unknown, fallback: EditTypography["textAlign"]): EditTypography["textAlign"] =>
  v === "left" || v === "center" || v === "right" || v === "justify" ? v : fallback;

export function stickyEditFontSize(node: BoardNode): number {
  return num(node.props.fontSize) ?? Math.min(28, Math.max(12, node.width / 10));
}

export function editTypography(node: BoardNode, field: KanbanField): EditTypography {
  const p = node.props;
  const styled = (padding: number, size: number, align: EditTypography["textAlign"], color: string): EditTypography => ({
    fontSize: size,
    fontFamily: fontStack(p.fontFamily),
    fontWeight: p.bold === true ? 700 : 400,
    fontStyle: p.italic === true ? "italic" : "normal",
    textAlign: alignOf(p.textAlign, align),
    color,
    padding,
  });
  const plain = (size: number, weight: number, color: string, align: EditTypography["textAlign"] = "left", padding = 0): EditTypography => ({
    fontSize: size, fontFamily: fontStack(undefined), fontWeight: weight, fontStyle: "normal", textAlign: align, color, padding,
  });
  if (isNodeType(node.type)) switch (node.type) {
    case "sticky": {
      const fill = resolveColor(p.fillSlot, p.fill, typeof p.fill === "string" && p.fill ? p.fill : "#FFE84A");
      return styled(12, stickyEditFontSize(node), "center", resolveTextColor(undefined, undefined, fill));
    }
    case "text":
      return styled(4, num(p.fontSize) ?? 24, "left", resolveColor(p.colorSlot, p.color, currentContentPalette().text));
    case "shape":
      return styled(0, num(p.fontSize) ?? 16, "center", resolveTextColor(p.colorSlot, p.color, nodeFillColor(node)));
    case "frame":
      return { ...styled(2, num(p.fontSize) ?? 14, "left", resolveTextColor(p.colorSlot, p.color, nodeFillColor(node))), textAlign: "left" };
    case "code":
      return { fontSize: codeFontSize(node), fontFamily: CODE_FONT_STACK, fontWeight: 400, fontStyle: "normal", textAlign: "left", color: codeTheme(node).foreground, padding: CODE_PADDING };
    case "kanbanCard":
      return field === "summary"
        ? plain(num(p.fontSize) ?? 13, 700, resolveColor(p.colorSlot, p.color, "#172b4d"))
        : plain(num(p.fontSize) ?? 12, 400, resolveColor(p.colorSlot, p.color, "#42526e"));
    case "kanbanBoard":
      return plain(16, 700, "#172b4d");
    case "kanbanGroup":
      return plain(14, 600, "#172b4d");
    case "connector":
      return plain(14, 400, currentContentPalette().text, "center", 4);
    case "image":
    case "video":
    case "pdf":
    case "fileLink":
    case "nestedBoard":
    case "web":
    case "drawing":
    case "agentRun":
      break;
    default:
      assertNever(node.type, "node kind");
  }
  return plain(14, 400, "#1a1a1a", "left", 2);
}

export interface ScreenBox {
  left: number;
  top: number;
  width: number;
  height: number;
}

/** The node's rectangle on screen (relative to the canvas host). */
export function nodeScreenBox(node: BoardNode, v: Viewport): ScreenBox {
  return { left: node.x * v.zoom + v.x, top: node.y * v.zoom + v.y, width: node.width * v.zoom, height: node.height * v.zoom };
}

/** The text area's rectangle for frame titles, kanban texts, connector labels and code. */
export function plainEditBox(node: BoardNode, field: KanbanField, v: Viewport): ScreenBox {
  const z = v.zoom;
  const { left, top } = nodeScreenBox(node, v);
  if (isNodeType(node.type)) switch (node.type) {
    case "frame": {
      const h = Math.max(16, ((num(node.props.fontSize) ?? 14) * 16) / 14);
      return { left, top: top - h - 4, width: Math.max(160, Math.min(node.width * z, 520)), height: h };
    }
    case "kanbanCard": {
      const header = cardHeaderHeight(node);
      return field === "summary"
        ? { left: left + 12 * z, top: top + 8 * z, width: Math.max(60, (node.width - 38) * z), height: Math.max(20, (header - 16) * z) }
        : { left: left + 12 * z, top: top + (header + 4) * z, width: Math.max(60, (node.width - 24) * z), height: Math.max(20, (node.height - header - 8) * z) };
    }
    case "kanbanBoard":
      return { left: left + 16 * z, top: top + 14 * z, width: Math.max(120, (node.width - 50) * z), height: Math.max(20, (boardHeaderHeight(node) - 22) * z) };
    case "kanbanGroup":
      return { left: left + 12 * z, top: top + 7 * z, width: Math.max(100, (node.width - 46) * z), height: Math.max(18, (listHeaderHeight(node) - 15) * z) };
    case "connector": {
      const path = nodeConnectorPath(node);
      const a = path[0] ?? { x: node.x, y: node.y };
      const b = path[path.length - 1] ?? a;
      const mx = ((a.x + b.x) / 2) * z + v.x;
      const my = ((a.y + b.y) / 2) * z + v.y;
      const width = 160 * z;
      const height = 28 * z;
      return { left: mx - width / 2, top: my - height - 8, width, height };
    }
    case "sticky":
    case "shape":
    case "text":
    case "code":
    case "image":
    case "video":
    case "pdf":
    case "fileLink":
    case "nestedBoard":
    case "web":
    case "drawing":
    case "agentRun":
      break;
    default:
      assertNever(node.type, "node kind");
  }
  return nodeScreenBox(node, v);
}

/** The line height of a plain text area, as a CSS value. */
export function plainLineHeight(node: BoardNode, field: KanbanField): number {
  if (isNodeType(node.type)) switch (node.type) {
    case "kanbanCard":
      return field === "summary" ? LINE.cardSummary : LINE.cardBody;
    case "frame":
    case "kanbanBoard":
    case "kanbanGroup":
      return LINE.frame;
    case "code":
      return LINE.code;
    case "sticky":
    case "shape":
    case "text":
    case "image":
    case "video":
    case "pdf":
    case "fileLink":
    case "nestedBoard":
    case "web":
    case "connector":
    case "drawing":
    case "agentRun":
      break;
    default:
      assertNever(node.type, "node kind");
  }
  return LINE.body;
}

/** The font size of a plain text area on screen: a frame title keeps its size at every zoom. */
export function plainScreenFontSize(node: BoardNode, type: EditTypography, z: number): number {
  if (isNodeType(node.type)) switch (node.type) {
    case "frame":
      return ((num(node.props.fontSize) ?? 14) * 16) / 14;
    case "kanbanBoard":
      return 16 * z;
    case "kanbanGroup":
      return 14 * z;
    case "sticky":
    case "shape":
    case "text":
    case "code":
    case "image":
    case "video":
    case "pdf":
    case "fileLink":
    case "nestedBoard":
    case "web":
    case "connector":
    case "drawing":
    case "kanbanCard":
    case "agentRun":
      break;
    default:
      assertNever(node.type, "node kind");
  }
  return type.fontSize * z;
}

// ---- the code text area's keys ----

export interface TextEdit {
  value: string;
  /** Where the caret goes after the change. */
  caret: number;
}

const lineStart = (value: string, at: number) => (at <= 0 ? 0 : value.lastIndexOf("\n", at - 1) + 1);

/** Tab: two spaces in place of the selection. */
export function codeTab(value: string, start: number, end: number): TextEdit {
  return { value: value.slice(0, start) + "  " + value.slice(end), caret: start + 2 };
}

/** Shift+Tab: two spaces off the start of the caret's line, when it starts with two; else nothing. */
export function codeOutdent(value: string, start: number): TextEdit | null {
  const from = lineStart(value, start);
  if (!value.startsWith("  ", from)) return null;
  return { value: value.slice(0, from) + value.slice(from + 2), caret: Math.max(from, start - 2) };
}

/** Enter: a line break and the leading spaces and tabs of the caret's line, in place of the selection. */
export function codeEnter(value: string, start: number, end: number): TextEdit {
  const from = lineStart(value, start);
  const insert = "\n" + /^[ \t]*/.exec(value.slice(from))![0];
  return { value: value.slice(0, start) + insert + value.slice(end), caret: start + insert.length };
}
