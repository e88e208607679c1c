// The editor operations on connectors: creating, re-attaching, bending, swapping and splitting them.

import type { EditorPort } from "../editor/port";
import { finiteOr } from "../geometry";
import { normalizePathType } from "../kinds/connector";
import { currentContentPalette } from "../palette";
import { shapeDefaultSize } from "../shapes";
import { STICKY_SIZES } from "../kinds/sticky";
import { TEXT_SIZE } from "../kinds/text";
import type { BoardNode, ConnectorProps, Point } from "../types";
import { zIndexFor } from "../zbands";
import { addShape, addSticky, addText, appendNode } from "./create";
import { borderPointToward, connectorBounds, nearestAnchor } from "./connectorEnds";

export type ConnectorEnd = "start" | "end";

export interface ConnectorOptions {
  waypoints?: readonly Point[];
  startCap?: string;
  endCap?: string;
  pathType?: string;
  stroke?: string;
  strokeSlot?: string;
  strokeWidth?: number;
  dash?: "solid" | "dashed" | "dotted";
  lineJump?: boolean;
  label?: string;
}

export interface LiveOption {
  live?: boolean;
}

const copyPoints = (pts: readonly Point[] | undefined): Point[] => (pts ?? []).map((p) => ({ x: finiteOr(p.x), y: finiteOr(p.y) }));

/** The anchor of an end on its node, unless it is free or attached to another connector. */
function attachOf(nodeOf: (id: string) => BoardNode | undefined, id: string | null, x: number, y: number) {
  const n = id ? nodeOf(id) : undefined;
  return n && n.type !== "connector" ? nearestAnchor(n, x, y) : undefined;
}

/** Adds a connector from (x1, y1) to (x2, y2), each end attached to the given node, and selects it. */
export function addConnector(
  editor: EditorPort,
  x1: number,
  y1: number,
  x2: number,
  y2: number,
  startId: string | null = null,
  endId: string | null = null,
  opts: ConnectorOptions = {},
): string {
  const props: ConnectorProps = {
    startId,
    endId,
    startX: finiteOr(x1),
    startY: finiteOr(y1),
    endX: finiteOr(x2),
    endY: finiteOr(y2),
    waypoints: copyPoints(opts.waypoints),
    startCap: opts.startCap ?? "none",
    endCap: opts.endCap ?? "filledArrow",
    pathType: normalizePathType(opts.pathType ?? "straight"),
    stroke: opts.stroke ?? currentContentPalette().text,
    strokeWidth: opts.strokeWidth ?? 2,
    dash: opts.dash ?? "solid",
    lineJump: opts.lineJump ?? false,
  };
  const slot = opts.strokeSlot ?? (opts.stroke === undefined ? "role:text" : undefined);
  if (slot !== undefined) props.strokeSlot = slot;
  if (opts.label) props.label = opts.label;
  const getNode = (id: string) => editor.getNode(id);
  const startAttach = attachOf(getNode, startId, props.startX!, props.startY!);
  const endAttach = attachOf(getNode, endId, props.endX!, props.endY!);
  if (startAttach) props.startAttach = startAttach;
  if (endAttach) props.endAttach = endAttach;
  const probe = { id: "", type: "connector", x: 0, y: 0, width: 1, height: 1, rotation: 0, zIndex: 0, props } as BoardNode;
  connectorBounds(probe);
  return appendNode(editor, "connector", probe.x, probe.y, probe.width, probe.height, props, (draft) =>
    zIndexFor("connector", draft.nodes.length),
  );
}

const SWAPPED = [
  ["startId", "endId"],
  ["startAttach", "endAttach"],
  ["startX", "endX"],
  ["startY", "endY"],
  ["startCap", "endCap"],
] as const;

export function swapConnectorEnds(editor: EditorPort, id: string): void {
  if (editor.getNode(id)?.type !== "connector") return;
  editor.commit((_d, tools) => {
    const c = tools.node(id)!;
    const p = c.props;
    for (const [a, b] of SWAPPED) {
      const va = p[a];
      const vb = p[b];
      if (vb === undefined) delete p[a];
      else p[a] = vb;
      if (va === undefined) delete p[b];
      else p[b] = va;
    }
    if (Array.isArray(p.waypoints) && p.waypoints.length) p.waypoints = [...p.waypoints].reverse();
    connectorBounds(c);
  });
}

/** Moves one end to (x, y) and attaches it to the node, or frees it when `nodeId` is null. */
export function setConnectorEndpoint(
  editor: EditorPort,
  id: string,
  which: ConnectorEnd,
  x: number,
  y: number,
  nodeId: string | null,
  opts: LiveOption = {},
): void {
  if (editor.getNode(id)?.type !== "connector") return;
  editor.commit((_d, tools) => {
    const c = tools.node(id)!;
    const px = finiteOr(x);
    const py = finiteOr(y);
    c.props[`${which}X`] = px;
    c.props[`${which}Y`] = py;
    c.props[`${which}Id`] = nodeId;
    const attach = attachOf((i) => tools.node(i), nodeId, px, py);
    if (attach) c.props[`${which}Attach`] = attach;
    else delete c.props[`${which}Attach`];
    connectorBounds(c);
  }, !opts.live);
}

export function setConnectorWaypoints(editor: EditorPort, id: string, waypoints: readonly Point[], opts: LiveOption = {}): void {
  if (editor.getNode(id)?.type !== "connector") return;
  editor.commit((_d, tools) => {
    const c = tools.node(id)!;
    c.props.waypoints = copyPoints(waypoints);
    connectorBounds(c);
  }, !opts.live);
}

const centreOf = (n: BoardNode): Point => ({ x: finiteOr(n.x) + finiteOr(n.width) / 2, y: finiteOr(n.y) + finiteOr(n.height) / 2 });

/** The line style a split connector hands on to its two halves. */
function carriedStyle(p: ConnectorProps): ConnectorOptions {
  const style: ConnectorOptions = { pathType: normalizePathType(p.pathType) };
  if (typeof p.startCap === "string") style.startCap = p.startCap;
  if (typeof p.endCap === "string") style.endCap = p.endCap;
  if (typeof p.stroke === "string") style.stroke = p.stroke;
  if (typeof p.strokeWidth === "number") style.strokeWidth = p.strokeWidth;
  if (p.dash === "solid" || p.dash === "dashed" || p.dash === "dotted") style.dash = p.dash;
  if (typeof p.lineJump === "boolean") style.lineJump = p.lineJump;
  return style;
}

const idOrNull = (v: unknown): string | null => (typeof v === "string" && v !== "" ? v : null);

/**
 * Puts a new node of the kind in the middle of a connector (or on its middle bend point) and joins it to both
 * old ends with two connectors of the old style. One undo step: undo never leaves half a split.
 * Returns [new node, first half, second half].
 */
export function splitConnectorInsert(editor: EditorPort, id: string, kind: string): [string, string, string] | null {
  const old = editor.getNode(id);
  if (old?.type !== "connector") return null;
  const p = old.props as ConnectorProps;
  const start = { x: finiteOr(p.startX), y: finiteOr(p.startY) };
  const end = { x: finiteOr(p.endX), y: finiteOr(p.endY) };
  const wps = copyPoints(Array.isArray(p.waypoints) ? p.waypoints : []);
  const k = Math.floor(wps.length / 2);
  const split = wps.length ? wps[k] : { x: (start.x + end.x) / 2, y: (start.y + end.y) / 2 };
  const style = carriedStyle(p);
  const startId = idOrNull(p.startId);
  const endId = idOrNull(p.endId);
  return editor.transact(() => {
    let nodeId: string;
    if (kind === "sticky") nodeId = addSticky(editor, split.x - 92, split.y - 92, "");
    else if (kind === "text") nodeId = addText(editor, split.x - 40, split.y - 16, "Text");
    else {
      const shape = kind === "ellipse" ? "ellipse" : "rect";
      const size = shapeDefaultSize(shape);
      nodeId = addShape(editor, split.x - size.w / 2, split.y - size.h / 2, shape);
    }
    editor.commit((_d, tools) => void tools.remove([id]));
    const c = centreOf(editor.getNode(nodeId)!);
    const first = addConnector(editor, start.x, start.y, c.x, c.y, startId, nodeId, { ...style, endCap: "none", waypoints: wps.slice(0, k) });
    const firstEnd = borderPointToward(editor.getNode(nodeId)!, start.x, start.y);
    setConnectorEndpoint(editor, first, "end", firstEnd.x, firstEnd.y, nodeId);
    const second = addConnector(editor, c.x, c.y, end.x, end.y, nodeId, endId, {
      ...style,
      startCap: "none",
      waypoints: wps.slice(wps.length ? k + 1 : 0),
    });
    const secondStart = borderPointToward(editor.getNode(nodeId)!, end.x, end.y);
    setConnectorEndpoint(editor, second, "start", secondStart.x, secondStart.y, nodeId);
    editor.setSelection([nodeId]);
    return [nodeId, first, second];
  });
}

/**
 * A connector dragged from a node onto empty board: a node of the source's kind centred on (x, y), joined to
 * the source. One undo step. Null (nothing created) for a source of another kind.
 */
export function connectorDragCreateNode(editor: EditorPort, sourceId: string, sx: number, sy: number, x: number, y: number): string | null {
  const source = editor.getNode(sourceId);
  if (!source) return null;
  let create: (() => string) | null = null;
  if (source.type === "sticky") create = () => addSticky(editor, x - STICKY_SIZES.M / 2, y - STICKY_SIZES.M / 2, "");
  else if (source.type === "text") create = () => addText(editor, x - TEXT_SIZE.width / 2, y - TEXT_SIZE.height / 2, "");
  else if (source.type === "shape") {
    const kind = source.props?.kind;
    const size = shapeDefaultSize(kind);
    create = () => addShape(editor, x - size.w / 2, y - size.h / 2, typeof kind === "string" ? kind : "rect");
  }
  if (!create) return null;
  const make = create;
  return editor.transact(() => {
    const nodeId = make();
    const c = centreOf(editor.getNode(nodeId)!);
    const conn = addConnector(editor, sx, sy, c.x, c.y, sourceId, nodeId);
    const end = borderPointToward(editor.getNode(nodeId)!, sx, sy);
    setConnectorEndpoint(editor, conn, "end", end.x, end.y, nodeId);
    editor.setSelection([nodeId]);
    return nodeId;
  });
}
