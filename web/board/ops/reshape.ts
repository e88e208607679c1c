import { assertNever } from "../assertNever";
import type { EditorPort } from "../editor/port";
import { sizeLimits } from "../kinds/registry";
import { DEFAULT_STICKY_SLOT, isStickySize, STICKY_SIZES } from "../kinds/sticky";
import { currentContentPalette, inferFillSlot } from "../palette";
import { normalizeShapeKind, shapeHasText } from "../shapes";
import { isNodeType, type BoardNode, type NodeProps, type StickySize } from "../types";

export type SwitchTarget = "sticky" | "text" | "shape";

/** Sets a sticky's size class, keeping the box centre. */
export function setStickySize(editor: EditorPort, id: string, size: StickySize): void {
  const node = editor.getNode(id);
  if (!node || node.type !== "sticky" || node.locked || !isStickySize(size)) return;
  const side = STICKY_SIZES[size];
  editor.commit((_draft, tools) => {
    const n = tools.node(id)!;
    const cx = n.x + n.width / 2;
    const cy = n.y + n.height / 2;
    n.x = cx - side / 2;
    n.y = cy - side / 2;
    n.width = side;
    n.height = side;
    n.props.stickySize = size;
  });
}

function str(v: unknown): string | undefined {
  return typeof v === "string" ? v : undefined;
}

const STYLE_FLAGS = ["bold", "italic", "underline", "strike"] as const;

function carriedStyle(old: BoardNode): NodeProps {
  const style: NodeProps = {};
  if (old.type !== "sticky" && old.type !== "text" && old.type !== "shape") return style;
  const p = old.props ?? {};
  if (p.fontSize !== undefined) style.fontSize = p.fontSize;
  if (p.textAlign !== undefined) style.textAlign = p.textAlign;
  if (p.verticalAlign !== undefined) style.verticalAlign = p.verticalAlign;
  if (p.fontFamily !== undefined) style.fontFamily = p.fontFamily;
  for (const f of STYLE_FLAGS) if (p[f] === true) style[f] = true;
  return style;
}

function carriedText(old: BoardNode): string | undefined {
  const p = old.props ?? {};
  if (!isNodeType(old.type)) return undefined;
  switch (old.type) {
    case "sticky":
    case "text":
      return str(p.text);
    case "shape":
      return str(p.text) ?? "";
    case "frame":
      return str(p.title);
    case "code":
    case "image":
    case "video":
    case "pdf":
    case "fileLink":
    case "nestedBoard":
    case "web":
    case "connector":
    case "drawing":
    case "kanbanBoard":
    case "kanbanGroup":
    case "kanbanCard":
    case "agentRun":
      return undefined;
    default:
      return assertNever(old.type, "node kind");
  }
}

/** The record that replaces `old` when it changes kind; id, place, stacking and membership stay. */
export function switchedNode(old: BoardNode, target: SwitchTarget, shapeKind = "rect"): BoardNode {
  const palette = currentContentPalette();
  const p = old.props ?? {};
  const text = carriedText(old);
  const style = carriedStyle(old);
  const hasColor = Object.prototype.hasOwnProperty.call(p, "color");
  const hasColorSlot = Object.prototype.hasOwnProperty.call(p, "colorSlot");
  const color = hasColor ? str(p.color) : undefined;
  const colorSlot = hasColorSlot ? str(p.colorSlot) : undefined;
  const fillOwner = old.type === "sticky" || old.type === "shape";
  const oldFill = fillOwner ? str(p.fill) : undefined;
  const fill = oldFill ?? palette.stickyDefault;
  const oldFillSlot = fillOwner ? str(p.fillSlot) || undefined : undefined;

  let width = old.width;
  let height = old.height;
  let props: NodeProps;
  switch (target) {
    case "sticky": {
      width = 200;
      height = 200;
      // A fill without a slot keeps its own colour unless it is the default one.
      const fillSlot = oldFillSlot ?? (oldFill === undefined ? DEFAULT_STICKY_SLOT : inferFillSlot("sticky", fill));
      props = {
        text: text ?? "",
        fill,
        ...(fillSlot ? { fillSlot } : {}),
        stickySize: "M",
        ...style,
        fontSize: style.fontSize ?? "auto",
        textAlign: style.textAlign ?? "center",
        verticalAlign: style.verticalAlign ?? "middle",
        tags: [],
      };
      break;
    }
    case "text":
      width = Math.max(80, old.width);
      height = 40;
      props = {
        text: text ? text : "Text",
        ...style,
        fontSize: style.fontSize ?? 16,
        color: color ?? palette.text,
        colorSlot: colorSlot ?? "role:text",
      };
      break;
    case "shape": {
      const kind = normalizeShapeKind(shapeKind);
      width = old.width || 160;
      height = old.height || 100;
      const stickyDefaults = [palette.stickyDefault, "#FFE84A", "#C4B03A"].map((c) => c.toUpperCase());
      const isDefault = stickyDefaults.includes(fill.toUpperCase());
      props = {
        kind,
        ...(isDefault
          ? { fill: palette.shapeFill, fillSlot: "role:shapeFill" }
          : { fill, ...(oldFillSlot ? { fillSlot: oldFillSlot } : {}) }),
        ...(old.type === "shape" && p.stroke !== undefined
          ? { stroke: p.stroke, ...(p.strokeSlot !== undefined ? { strokeSlot: p.strokeSlot } : {}) }
          : { stroke: palette.shapeStroke, strokeSlot: "role:shapeStroke" }),
      };
      if (shapeHasText(kind)) {
        Object.assign(props, {
          text: text ?? "",
          ...style,
          fontSize: typeof style.fontSize === "number" ? style.fontSize : 16,
          textAlign: style.textAlign ?? "center",
          verticalAlign: style.verticalAlign ?? "middle",
          color: color ?? palette.text,
        });
        if (colorSlot && colorSlot !== "role:text") props.colorSlot = colorSlot;
      }
      break;
    }
    default:
      return assertNever(target, "switch target");
  }

  const next: BoardNode = {
    id: old.id,
    type: target,
    x: old.x,
    y: old.y,
    width,
    height,
    rotation: old.rotation,
    zIndex: old.zIndex,
    props,
  };
  if (old.locked !== undefined) next.locked = old.locked;
  if (old.groupId !== undefined) next.groupId = old.groupId;
  if (old.parentId !== undefined) next.parentId = old.parentId;
  return next;
}

/** Replaces an unlocked node by one of the target kind, in its place in the array. */
export function switchType(editor: EditorPort, id: string, target: SwitchTarget, shapeKind = "rect"): void {
  const node = editor.getNode(id);
  if (!node || node.locked) return;
  if (target !== "sticky" && target !== "text" && target !== "shape") return;
  const next = switchedNode(structuredClone(node), target, shapeKind);
  editor.commit((draft, tools) => {
    const i = tools.indexOf(id);
    if (i >= 0) draft.nodes[i] = next;
  });
}

/** Sets a node's size within its kind's limits; connectors are sized by their ends instead. */
export function resizeNode(
  editor: EditorPort,
  id: string,
  width: number,
  height: number,
  opts: { live?: boolean } = {},
): void {
  const node = editor.getNode(id);
  if (!node || node.type === "connector") return;
  if (!Number.isFinite(width) || !Number.isFinite(height)) return;
  editor.commit((_draft, tools) => {
    const n = tools.node(id);
    if (!n) return;
    const s = sizeLimits(n, width, height);
    n.width = s.width;
    n.height = s.height;
  }, !opts.live);
}
