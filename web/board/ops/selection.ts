// Operations on what the user has selected: groups, moves with everything that travels along, boxes and
// rotation, frames and containment, deletion, locking, stacking, alignment and arrangement.

import { containerOf } from "../containment";
import type { EditorPort } from "../editor/port";
import type { DraftTools } from "../editor/recorder";
import { finiteOr, nodeBounds, normalizeAngleDeg, worldBounds } from "../geometry";
import { GROUP_ID_PREFIX, newNodeId } from "../ids";
import { kanbanHooks } from "../editor/kanbanHooks";
import { isKanbanKind, isRotatable, sizeLimits } from "../kinds/registry";
import { snapKanbanCells } from "../kinds/kanbanWidth";
import { currentContentPalette } from "../palette";
import type { BoardNode, Bounds, Point, Rect } from "../types";
import { renumberZBands, zIndexFor } from "../zbands";
import { reanchorAround, shiftConnector } from "./connectorEnds";
import { absoluteInkPoints, inkParent } from "../ink";

/** What these operations need of the editor. */
export type SelectionEditor = EditorPort;

export interface LiveOption {
  live?: boolean;
}


function str(v: unknown): string | null {
  return typeof v === "string" && v !== "" ? v : null;
}

const finite = (...vs: number[]) => vs.every((v) => Number.isFinite(v));

// ---- selection and groups ----

/** Each id's node, or its whole group; missing ids dropped, each id once. */
export function expandSelectionToGroups(editor: Pick<EditorPort, "getScene" | "getNode">, ids: Iterable<string>): string[] {
  const out = new Set<string>();
  const groups = new Set<string>();
  for (const id of ids) {
    const n = editor.getNode(id);
    if (!n) continue;
    const g = str(n.groupId);
    if (g) groups.add(g);
    else out.add(id);
  }
  if (groups.size) for (const n of editor.getScene().nodes) if (groups.has(str(n.groupId) ?? "")) out.add(n.id);
  return [...out];
}

/** Removes the id's group from the selection when all of it is selected, else adds it. */
export function toggleSelectionWithGroups(editor: SelectionEditor, id: string): void {
  const ids = expandSelectionToGroups(editor, [id]);
  const sel = new Set(editor.getSelection());
  if (ids.length && ids.every((i) => sel.has(i))) for (const i of ids) sel.delete(i);
  else for (const i of ids) sel.add(i);
  editor.setSelection(sel);
}

export function isGrouped(editor: Pick<EditorPort, "getNode">, id: string): boolean {
  return !!str(editor.getNode(id)?.groupId);
}

function selectedNodes(editor: SelectionEditor): BoardNode[] {
  return editor.getSelection().map((id) => editor.getNode(id)).filter((n): n is BoardNode => !!n);
}

export function groupSelection(editor: SelectionEditor): void {
  const ids = selectedNodes(editor).map((n) => n.id);
  if (ids.length < 2) return;
  const groupId = newNodeId(GROUP_ID_PREFIX);
  editor.commit((_d, tools) => {
    for (const id of ids) tools.node(id)!.groupId = groupId;
  });
}

export function ungroupSelection(editor: SelectionEditor): void {
  const ids = selectedNodes(editor).map((n) => n.id);
  if (!ids.length) return;
  editor.commit((_d, tools) => {
    for (const id of ids) tools.node(id)!.groupId = null;
  });
}

export function selectionWorldBounds(editor: SelectionEditor): Bounds | null {
  const ids = expandSelectionToGroups(editor, editor.getSelection());
  return worldBounds(ids.map((id) => editor.getNode(id)!));
}

// ---- moving ----

/** The ids, their descendants and the kanban lists and cards inside them, until nothing more joins. */
export function moveClosure(nodes: readonly BoardNode[], ids: Iterable<string>): Set<string> {
  const inside = new Map<string, string[]>();
  for (const n of nodes) {
    const up = containerOf(n);
    if (!up) continue;
    let list = inside.get(up);
    if (!list) inside.set(up, (list = []));
    list.push(n.id);
  }
  const set = new Set<string>();
  const stack = [...ids];
  while (stack.length) {
    const id = stack.pop()!;
    if (set.has(id)) continue;
    set.add(id);
    for (const child of inside.get(id) ?? []) if (!set.has(child)) stack.push(child);
  }
  return set;
}

/**
 * Moves the nodes with everything inside them by (dx, dy) in one commit; locked ones stay. Connectors in the
 * set move their free ends (and bend points when neither end is held outside); connectors outside follow
 * the ends attached to moved nodes.
 */
export function moveNodes(editor: SelectionEditor, ids: readonly string[], dx: number, dy: number, opts: LiveOption = {}): void {
  if (!ids.length || !finite(dx, dy) || (dx === 0 && dy === 0)) return;
  applyMove(editor, planMove(editor, ids), dx, dy, opts);
}

/** What a move of these ids takes along: the unlocked members and the connectors outside that follow them. */
export interface MovePlan {
  moved: ReadonlySet<string>;
  followers: readonly string[];
}

/**
 * Works out once what a move takes along, so that a drag, which moves the same nodes at every pointer move,
 * does not walk the board each time. The plan holds while the drag's gesture is open.
 */
export function planMove(editor: SelectionEditor, ids: readonly string[]): MovePlan {
  const live = editor.getScene().nodes;
  const set = moveClosure(live, ids.filter((id) => editor.getNode(id)));
  const moved = new Set([...set].filter((id) => !editor.getNode(id)!.locked));
  const followers = live
    .filter((n) => n.type === "connector" && !set.has(n.id) && !n.locked && [n.props?.startId, n.props?.endId].some((e) => moved.has(str(e) ?? "")))
    .map((n) => n.id);
  return { moved, followers };
}

/** Moves by (dx, dy) what the plan names, in one commit. */
export function applyMove(editor: SelectionEditor, plan: MovePlan, dx: number, dy: number, opts: LiveOption = {}): void {
  const { moved, followers } = plan;
  if (!moved.size || !finite(dx, dy) || (dx === 0 && dy === 0)) return;
  const exists = (id: string) => !!editor.getNode(id);
  editor.commit((_d, tools) => {
    for (const id of moved) {
      const n = tools.node(id)!;
      if (n.type === "connector") shiftConnector(n, moved, true, dx, dy, exists);
      else {
        n.x = finiteOr(n.x) + dx;
        n.y = finiteOr(n.y) + dy;
      }
    }
    for (const id of followers) {
      const f = tools.node(id);
      if (f) shiftConnector(f, moved, false, dx, dy, exists);
    }
  }, !opts.live);
}

// ---- box and rotation ----

/**
 * Carries ink drawn on an image with it from the old box to the new one: the strokes stretch with the picture
 * and their width follows the mean of the two scale factors.
 */
function carryInk(tools: DraftTools, live: readonly BoardNode[], image: string, from: Rect, to: Rect): void {
  if (from.w <= 0 || from.h <= 0) return;
  const sx = to.w / from.w;
  const sy = to.h / from.h;
  const widthFactor = (Math.abs(sx) + Math.abs(sy)) / 2;
  const inside = moveClosure(live, [image]);
  for (const id of inside) {
    const d = tools.node(id);
    if (!d || d.type !== "drawing") continue;
    d.x = to.x + (finiteOr(d.x) - from.x) * sx;
    d.y = to.y + (finiteOr(d.y) - from.y) * sy;
    const w = finiteOr(d.width) * sx;
    const h = finiteOr(d.height) * sy;
    scaleInkPoints(d, finiteOr(d.width) === 0 ? 1 : sx, finiteOr(d.height) === 0 ? 1 : sy);
    if (w > 0) d.width = w;
    if (h > 0) d.height = h;
    if (widthFactor !== 1) {
      const stroke = finiteOr(d.props.strokeWidth, 4) * widthFactor;
      if (stroke > 0) d.props.strokeWidth = stroke;
    }
  }
}

function scaleInkPoints(d: BoardNode, sx: number, sy: number): void {
  const pts = d.props.points;
  if (Array.isArray(pts)) d.props.points = (pts as Point[]).map((p) => (p && typeof p === "object" ? { ...p, x: finiteOr(p.x) * sx, y: finiteOr(p.y) * sy } : p));
}

function scaleInk(d: BoardNode, sx: number, sy: number): void {
  d.width = finiteOr(d.width) * sx;
  d.height = finiteOr(d.height) * sy;
  scaleInkPoints(d, sx, sy);
}

/** Sets an unlocked node's box within its kind's limits; attached connector ends stay on their anchors. */
export function setNodeBounds(editor: SelectionEditor, id: string, x: number, y: number, width: number, height: number, opts: LiveOption = {}): void {
  const node = editor.getNode(id);
  if (!node || node.locked || node.type === "connector" || !finite(x, y, width, height)) return;
  const live = editor.getScene().nodes;
  editor.commit((_d, tools) => {
    const n = tools.node(id)!;
    const put = reanchorAround(tools, live, new Set([id]));
    const old = nodeBounds(n);
    const size = sizeLimits(n, width, height);
    if (n.type === "drawing" && old.w > 0 && old.h > 0) scaleInk(n, size.width / old.w, size.height / old.h);
    n.x = x;
    n.y = y;
    n.width = size.width;
    n.height = size.height;
    if (n.type === "kanbanBoard" || (isKanbanKind(n.type) && !str(n.props.parentId))) n.props.widthCells = snapKanbanCells(size.width);
    if (n.type === "image") carryInk(tools, live, id, old, { x, y, w: size.width, h: size.height });
    put();
  }, !opts.live);
}

/** Turns an unlocked node that can turn; −90 is stored as 270. */
export function setNodeRotation(editor: SelectionEditor, id: string, degrees: number, opts: LiveOption = {}): void {
  const node = editor.getNode(id);
  if (!node || node.locked || !isRotatable(node.type) || isKanbanKind(node.type) || !Number.isFinite(degrees)) return;
  const live = editor.getScene().nodes;
  editor.commit((_d, tools) => {
    const put = reanchorAround(tools, live, new Set([id]));
    tools.node(id)!.rotation = normalizeAngleDeg(degrees);
    put();
  }, !opts.live);
}

/**
 * Overwrites a node's props with a partial record; a key whose value is undefined in the partial is deleted.
 * A kanban node is laid out again in the same change when its measured size may have changed.
 */
export function updateNodeProps(editor: SelectionEditor, id: string, partial: Record<string, unknown>, opts: LiveOption = {}): void {
  if (!editor.getNode(id)) return;
  const live = editor.getScene().nodes;
  editor.commit((_d, tools) => {
    const props = tools.node(id)!.props;
    for (const [key, value] of Object.entries(partial)) {
      if (value === undefined) delete props[key];
      else props[key] = value;
    }
    kanbanHooks()?.propsChanged(tools, live, id, Object.keys(partial));
  }, !opts.live);
}

// ---- frames and containment ----

function union(rects: readonly Rect[]): Rect | null {
  if (!rects.length) return null;
  const x = Math.min(...rects.map((r) => r.x));
  const y = Math.min(...rects.map((r) => r.y));
  return { x, y, w: Math.max(...rects.map((r) => r.x + r.w)) - x, h: Math.max(...rects.map((r) => r.y + r.h)) - y };
}

/** A new frame 24 units around the selection's unrotated boxes, holding the selected nodes; it is selected. */
export function createFrameAroundSelection(editor: SelectionEditor): string | null {
  const nodes = selectedNodes(editor);
  const box = union(nodes.map(nodeBounds));
  if (!box) return null;
  const id = newNodeId("frame");
  const palette = currentContentPalette();
  editor.commit((draft, tools) => {
    renumberZBands(draft);
    let frames = 0;
    for (const n of editor.getScene().nodes) if (n.type === "frame") frames++;
    tools.insert(
      {
        id, type: "frame", x: box.x - 24, y: box.y - 24, width: box.w + 48, height: box.h + 48, rotation: 0,
        zIndex: zIndexFor("frame", frames), props: { title: "Frame", fill: palette.frameFill, fillSlot: "role:frameFill" },
      },
      0,
    );
    for (const n of nodes) if (n.type !== "connector") tools.node(n.id)!.parentId = id;
  });
  editor.setSelection([id]);
  return id;
}

function centreOf(n: BoardNode): Point {
  const b = nodeBounds(n);
  return { x: b.x + b.w / 2, y: b.y + b.h / 2 };
}

/** The frame of least area (at least 1 × 1) whose box holds the point, outside the excluded ids. */
function frameAt(nodes: readonly BoardNode[], p: Point, excluded: ReadonlySet<string>): BoardNode | null {
  let best: BoardNode | null = null;
  let area = Infinity;
  for (const f of nodes) {
    if (f.type !== "frame" || excluded.has(f.id)) continue;
    const b = nodeBounds(f);
    if (b.w < 1 || b.h < 1 || p.x < b.x || p.y < b.y || p.x > b.x + b.w || p.y > b.y + b.h) continue;
    if (b.w * b.h < area) [best, area] = [f, b.w * b.h];
  }
  return best;
}

/** Whether a node's `parentId` chain reaches one of the ids (stopping at an id seen before). */
function underOneOf(byId: (id: string) => BoardNode | undefined, node: BoardNode, ids: ReadonlySet<string>): boolean {
  const seen = new Set<string>([node.id]);
  let up = str(node.parentId);
  while (up && !seen.has(up)) {
    if (ids.has(up)) return true;
    seen.add(up);
    up = str(byId(up)?.parentId);
  }
  return false;
}

/**
 * Gives each node the frame that now contains its centre as parent. Recorded: inside a drag it closes the
 * drag's step together with the move; outside one, callers wrap it with the move in one transaction.
 */
export function reparentSelectionFromContainment(editor: SelectionEditor, ids?: readonly string[]): void {
  const list = (ids ?? editor.getSelection()).filter((id) => editor.getNode(id));
  const idSet = new Set(list);
  const live = editor.getScene().nodes;
  const plan: { id: string; parent: BoardNode | null }[] = [];
  for (const id of list) {
    const n = editor.getNode(id)!;
    if (n.type === "connector" || underOneOf((i) => editor.getNode(i), n, idSet)) continue;
    const excluded = moveClosure(live, [id]);
    const parent =
      n.type === "drawing" ? inkParent(live, absoluteInkPoints(n), finiteOr(n.props.strokeWidth, 1), excluded) : frameAt(live, centreOf(n), excluded);
    if ((parent?.id ?? null) !== (str(n.parentId) ?? null)) plan.push({ id, parent });
  }
  if (!plan.length) return;
  editor.commit((_d, tools) => {
    for (const { id, parent } of plan) {
      const n = tools.node(id)!;
      n.parentId = parent?.id ?? null;
      if (parent && !(finiteOr(n.zIndex) > finiteOr(parent.zIndex))) n.zIndex = finiteOr(parent.zIndex) + 1;
    }
  });
}

/**
 * The frame a moved selection would fall into, for highlighting while it is dragged. A drag passes the board's
 * frames, gathered once, and a lookup by id, so that a pointer move does not walk the board.
 */
export function dropFrameTarget(
  nodes: readonly BoardNode[],
  ids: readonly string[],
  frames: readonly BoardNode[] = nodes,
  lookup?: (id: string) => BoardNode | undefined,
  /** A dragged frame with everything inside it; a drag asks on every move, so it can keep the answers. */
  closure: (frameId: string) => ReadonlySet<string> = (frameId) => moveClosure(nodes, [frameId]),
): string | null {
  const byId = lookup ?? ((m) => (id: string) => m.get(id))(new Map(nodes.map((n) => [n.id, n] as const)));
  const idSet = new Set(ids);
  for (const id of ids) {
    const n = byId(id);
    if (!n || n.type === "connector" || idSet.has(str(n.parentId) ?? "")) continue;
    const excluded = new Set(idSet);
    if (n.type === "frame") for (const d of closure(id)) excluded.add(d);
    const f = frameAt(frames, centreOf(n), excluded);
    if (!f) continue;
    let holder: BoardNode | undefined = n;
    let contained = false;
    for (let step = 0; holder && step < 16; step++) {
      const up = containerOf(holder);
      if (!up) break;
      if (up === f.id) contained = true;
      holder = byId(up);
    }
    if (!contained) return f.id;
  }
  return null;
}

// ---- deleting and locking ----

const KANBAN_RELAYOUT_MS = 110;

/** Deletes the selected unlocked nodes and the kanban lists and cards inside them; frame children stay. */
export function deleteSelection(editor: SelectionEditor): void {
  const live = editor.getScene().nodes;
  const start = selectedNodes(editor).filter((n) => !n.locked).map((n) => n.id);
  if (!start.length) return;
  const gone = new Set(start);
  for (const n of live) {
    if (!isKanbanKind(n.type)) continue;
    // Lists and cards go with their board or list, however deep.
    let cur: BoardNode | undefined = n;
    for (let step = 0; cur && step < 16 && !gone.has(n.id); step++) {
      const up = str(cur.type === "kanbanCard" || cur.type === "kanbanGroup" ? cur.props?.parentId : null);
      if (!up) break;
      if (gone.has(up)) gone.add(n.id);
      cur = editor.getNode(up);
    }
  }
  const relayout = new Set<string>();
  editor.commit((_d, tools) => {
    for (const n of live) {
      if (gone.has(n.id)) continue;
      const touched = (str(n.parentId) && gone.has(n.parentId!)) ||
        (n.type === "kanbanGroup" && Array.isArray(n.props.cardIds) && (n.props.cardIds as string[]).some((c) => gone.has(c))) ||
        (n.type === "kanbanBoard" && Array.isArray(n.props.groupIds) && (n.props.groupIds as string[]).some((g) => gone.has(g))) ||
        (n.type === "connector" && [n.props.startId, n.props.endId].some((e) => gone.has(str(e) ?? "")));
      if (!touched) continue;
      const d = tools.node(n.id)!;
      if (str(d.parentId) && gone.has(d.parentId!)) d.parentId = null;
      if (n.type === "kanbanGroup" && Array.isArray(d.props.cardIds)) {
        d.props.cardIds = (d.props.cardIds as string[]).filter((c) => !gone.has(c));
        relayout.add(n.id);
      }
      if (n.type === "kanbanBoard" && Array.isArray(d.props.groupIds)) {
        d.props.groupIds = (d.props.groupIds as string[]).filter((g) => !gone.has(g));
        relayout.add(n.id);
      }
      if (n.type === "connector") for (const e of ["startId", "endId"] as const) if (gone.has(str(d.props[e]) ?? "")) d.props[e] = null;
    }
    tools.remove(gone);
  });
  if (relayout.size) {
    setTimeout(() => {
      const hooks = kanbanHooks();
      if (hooks && [...relayout].some((id) => editor.getNode(id))) hooks.relayoutAll(editor);
    }, KANBAN_RELAYOUT_MS);
  }
  editor.setSelection(editor.getSelection().filter((id) => !gone.has(id)));
}

export function lockSelection(editor: SelectionEditor, locked = true): void {
  const ids = selectedNodes(editor).map((n) => n.id);
  if (!ids.length) return;
  editor.commit((_d, tools) => {
    for (const id of ids) tools.node(id)!.locked = locked;
  });
}

export function unlockAll(editor: SelectionEditor): void {
  const ids = editor.getScene().nodes.filter((n) => n.locked).map((n) => n.id);
  if (!ids.length) return;
  editor.commit((_d, tools) => {
    for (const id of ids) tools.node(id)!.locked = false;
  });
}

// ---- stacking ----

type StackMove = "front" | "back" | "forward" | "backward";

/** New zIndex per id for a stacking command, over the live nodes. */
export function restack(nodes: readonly BoardNode[], selected: ReadonlySet<string>, how: StackMove): Map<string, number> {
  const z = new Map(nodes.map((n) => [n.id, finiteOr(n.zIndex)] as const));
  if (how === "front" || how === "back") {
    const all = [...z.values()];
    let r = how === "front" ? Math.max(0, ...all) : Math.min(0, ...all);
    for (const n of nodes) if (selected.has(n.id)) z.set(n.id, how === "front" ? ++r : --r);
    const sorted = [...nodes].map((n, i) => ({ id: n.id, i })).sort((a, b) => z.get(a.id)! - z.get(b.id)! || a.i - b.i);
    sorted.forEach((e, rank) => z.set(e.id, rank));
    return z;
  }
  const sorted = [...nodes].map((n, i) => ({ id: n.id, i })).sort((a, b) => z.get(a.id)! - z.get(b.id)! || a.i - b.i);
  const swap = (i: number, j: number) => {
    const zi = z.get(sorted[i].id)!;
    z.set(sorted[i].id, z.get(sorted[j].id)!);
    z.set(sorted[j].id, zi);
    [sorted[i], sorted[j]] = [sorted[j], sorted[i]];
  };
  if (how === "forward") {
    for (let i = sorted.length - 2; i >= 0; i--) if (selected.has(sorted[i].id) && !selected.has(sorted[i + 1].id)) swap(i, i + 1);
  } else {
    for (let i = 1; i < sorted.length; i++) if (selected.has(sorted[i].id) && !selected.has(sorted[i - 1].id)) swap(i, i - 1);
  }
  return z;
}

function applyStacking(editor: SelectionEditor, how: StackMove): void {
  const selected = new Set(editor.getSelection());
  if (!selected.size) return;
  const live = editor.getScene().nodes;
  const z = restack(live, selected, how);
  const changed = live.filter((n) => z.get(n.id) !== n.zIndex).map((n) => n.id);
  if (!changed.length) return;
  editor.commit((_d, tools) => {
    for (const id of changed) tools.node(id)!.zIndex = z.get(id)!;
  });
}

export const bringToFront = (editor: SelectionEditor) => applyStacking(editor, "front");
export const sendToBack = (editor: SelectionEditor) => applyStacking(editor, "back");
export const bringForward = (editor: SelectionEditor) => applyStacking(editor, "forward");
export const sendBackward = (editor: SelectionEditor) => applyStacking(editor, "backward");

// ---- alignment and arrangement ----

export type AlignHow = "left" | "right" | "center" | "top" | "bottom" | "middle";

/**
 * Lines the selected unlocked nodes up on the union of their unrotated boxes. A selected connector is
 * aligned by shifting its two ends; attached ends of aligned nodes are left where they are.
 */
export function alignSelection(editor: SelectionEditor, how: AlignHow): void {
  const items = selectedNodes(editor).filter((n) => !n.locked);
  if (items.length < 2) return;
  const box = union(items.map(nodeBounds))!;
  editor.commit((_d, tools) => {
    for (const it of items) {
      const b = nodeBounds(it);
      let dx = 0;
      let dy = 0;
      if (how === "left") dx = box.x - b.x;
      else if (how === "right") dx = box.x + box.w - b.w - b.x;
      else if (how === "center") dx = box.x + box.w / 2 - b.w / 2 - b.x;
      else if (how === "top") dy = box.y - b.y;
      else if (how === "bottom") dy = box.y + box.h - b.h - b.y;
      else dy = box.y + box.h / 2 - b.h / 2 - b.y;
      if (dx === 0 && dy === 0) continue;
      const n = tools.node(it.id)!;
      if (n.type === "connector") {
        for (const e of ["start", "end"] as const) {
          n.props[`${e}X`] = finiteOr(n.props[`${e}X`]) + dx;
          n.props[`${e}Y`] = finiteOr(n.props[`${e}Y`]) + dy;
        }
      } else {
        n.x = finiteOr(n.x) + dx;
        n.y = finiteOr(n.y) + dy;
      }
    }
  });
}

export type ArrangeDirection = "left" | "right" | "top" | "bottom";

/** Packs rows (left, right) or columns (top, bottom) of the selection against one edge, `gap` apart. */
export function arrangePositions(items: readonly { id: string; box: Rect }[], direction: string, gap = 16): Map<string, Point> {
  const out = new Map<string, Point>();
  if (items.length < 2) return out;
  const horizontal = direction === "left" || direction === "right";
  // Work in (along, across) coordinates: along is the packing axis.
  const along = (r: Rect) => (horizontal ? { s: r.x, len: r.w } : { s: r.y, len: r.h });
  const across = (r: Rect) => (horizontal ? { s: r.y, len: r.h } : { s: r.x, len: r.w });
  const whole = union(items.map((i) => i.box))!;
  const start = along(whole);
  const fromEnd = direction === "right" || (direction !== "left" && direction !== "top");
  const sorted = [...items].sort((a, b) => across(a.box).s + across(a.box).len / 2 - (across(b.box).s + across(b.box).len / 2));
  const lines: (typeof items[number])[][] = [];
  for (const it of sorted) {
    const a = across(it.box);
    const last = lines[lines.length - 1];
    const joins = last?.some((m) => {
      const b = across(m.box);
      const overlap = Math.min(a.s + a.len, b.s + b.len) - Math.max(a.s, b.s);
      return overlap > 0.25 * Math.min(a.len, b.len);
    });
    if (joins) last.push(it);
    else lines.push([it]);
  }
  for (const line of lines) {
    line.sort((a, b) => along(a.box).s + along(a.box).len / 2 - (along(b.box).s + along(b.box).len / 2));
    const acrossAt = Math.min(...line.map((m) => across(m.box).s));
    const place = (it: (typeof items)[number], at: number) => {
      const cross = line.length === 1 ? across(it.box).s : acrossAt;
      out.set(it.id, horizontal ? { x: at, y: cross } : { x: cross, y: at });
    };
    if (!fromEnd) {
      let at = start.s;
      for (const it of line) {
        place(it, at);
        at += along(it.box).len + gap;
      }
    } else {
      let at = start.s + start.len;
      for (let i = line.length - 1; i >= 0; i--) {
        at -= along(line[i].box).len;
        place(line[i], at);
        at -= gap;
      }
    }
  }
  return out;
}

export function arrangeAlignSelection(editor: SelectionEditor, direction: string, gap = 16): void {
  const items = selectedNodes(editor).filter((n) => !n.locked && n.type !== "connector");
  if (items.length < 2) return;
  const places = arrangePositions(items.map((n) => ({ id: n.id, box: nodeBounds(n) })), direction, gap);
  const live = editor.getScene().nodes;
  editor.commit((_d, tools) => {
    const put = reanchorAround(tools, live, new Set(places.keys()));
    for (const [id, p] of places) {
      const n = tools.node(id)!;
      n.x = p.x;
      n.y = p.y;
    }
    put();
  });
}

/**
 * A move made outside a drag (a keyboard nudge, a paste) together with the reparenting it causes, as one
 * undo step, so undo never leaves a changed parent behind.
 */
export function moveAndReparent(editor: SelectionEditor, ids: readonly string[], dx: number, dy: number): void {
  editor.transact(() => {
    moveNodes(editor, ids, dx, dy);
    reparentSelectionFromContainment(editor, ids);
  });
}
