// The select tool: picks, moves, turns and resizes nodes, draws the marquee, pans with Space or the middle
// button and turns the right button into the window drag or the canvas menu. Every drag that changes nodes is
// one gesture, opened once the pointer has moved 6 pixels, so one drag is one undo step and a cancel (Escape,
// a lost pointer) puts everything back.

import type { BoardEditor, BoardNode, Bounds, Gesture, Point, Rect, Viewport } from "../board";
import { nodeBounds, worldBounds } from "../board/geometry";
import { snapAngle } from "../board/model";
import { kanbanDropIndicator } from "../board/kanban";
import { connectorPoints } from "../board/kinds/connector";
import { isAnswerCard } from "../board/kinds/registry";
import { nearestAttach } from "../board/ops/connectorEnds";
import { setConnectorEndpoint, setConnectorWaypoints } from "../board/ops/connectors";
import { onAnswerCollapseButton, toggleAnswerCollapsed } from "../board/ops/answer";
import { kanbanDropMutator, toggleKanbanCard } from "../board/ops/kanban";
import {
  applyMove, dropFrameTarget, expandSelectionToGroups, type MovePlan, moveClosure, planMove, reparentSelectionFromContainment,
  setNodeBounds, setNodeRotation, toggleSelectionWithGroups,
} from "../board/ops/selection";
import type { OverlayValues } from "../canvas/overlays";
import { nodeBox } from "../canvas/spatial/bounds";
import {
  boundsHandleAt, type CornerName, connectorHandleAt, handleAt, insideGrown, nodeScreenRect, selectionScreenRect,
} from "../canvas/spatial/handles";
import { hitTest, marqueeHits } from "../canvas/spatial/hit";
import { spatialSearch } from "../canvas/spatial/index";
import { linkAt } from "../canvas/spatial/links";
import { groupScale, resizeFromCorner, resizeRule } from "./resize";
import { alignSnap, snapToGrid } from "./snap";
import { CONNECTOR_SNAP_PX } from "./connector";
import { type BarDrag, dragBar, pressBar, type TextScroll } from "./textScroll";
import type { Tool, ToolPointer } from "./tool";

/** What the canvas reports to its owner while the select tool works. */
export interface CanvasCallbacks {
  onViewportChange?: (v: Viewport) => void;
  onPointerWorld?: (x: number, y: number) => void;
  onPlainSelect?: (id: string) => void;
  onClickSelected?: (id: string) => void;
  onOpenLink?: (href: string) => void;
  onCanvasContextMenu?: (e: { sx: number; sy: number; clientX: number; clientY: number; nodeId: string | null }) => void;
  onRightDragWindow?: (dx: number, dy: number, starting: boolean) => void;
  onManipulatingChange?: (manipulating: boolean) => void;
}

export interface SelectToolDeps {
  editor: BoardEditor;
  overlays: OverlayValues;
  /** Repaints the overlays (marquee, guides, drop frame). */
  repaint(): void;
  /** World step of the grid last drawn. */
  gridStep(): number;
  /** Whether Space is held. */
  spaceHeld(): boolean;
  /** The canvas size in host pixels. */
  viewSize(): { width: number; height: number };
  /** The host's top-left corner in client pixels. */
  hostOrigin(): { left: number; top: number };
  callbacks(): CanvasCallbacks;
  /** The text scroll of shown nodes, when the renderer has them: their scroll bars can be dragged. */
  textScroll?: TextScroll;
}

/** A drag counts as moved after 6 pixels; a release within 4 pixels of the press is a click. */
export const MOVE_THRESHOLD = 6;
export const CLICK_RADIUS = 4;
/** How far around a selection's screen rectangle a press still grabs it. */
const GRAB_MARGIN = 14;
/** The corner of a kanban card whose press collapses or expands it, from its top right. */
const CARD_TOGGLE_WIDTH = 34;
const CARD_TOGGLE_HEIGHT = 30;

type Mode =
  | { kind: "pan" }
  | { kind: "right" }
  | { kind: "window" }
  | {
      kind: "move"; nodeId: string | null; wasSelected: boolean; anchor: { x: number; y: number } | null; guideBox: Bounds | null; refs: Bounds[];
      applied: { x: number; y: number }; plan: MovePlan | null; frames: BoardNode[];
      /** Each dragged frame with what it holds, worked out once per drag. */
      closures: Map<string, ReadonlySet<string>>;
    }
  | { kind: "rotate"; nodeId: string; origin: number; startAngle: number }
  | { kind: "resize"; nodeId: string; handle: CornerName; origin: Rect; rotation: number }
  | { kind: "groupResize"; handle: CornerName; origin: Rect; items: { id: string; rect: Rect }[] }
  /** Dragging an end or a bend point of a connector; `waypoints` as they were when the drag began. */
  | { kind: "connHandle"; nodeId: string; handle: "start" | "end" | number; waypoints: Point[] }
  | { kind: "box"; additive: boolean }
  | ({ kind: "textScroll" } & BarDrag);

const IMAGE_GROUP_KINDS = new Set(["image", "connector"]);

const angleAbout = (c: { x: number; y: number }, p: { x: number; y: number }) => (Math.atan2(p.y - c.y, p.x - c.x) * 180) / Math.PI;
const centreOf = (n: BoardNode) => {
  const b = nodeBounds(n);
  return { x: b.x + b.w / 2, y: b.y + b.h / 2 };
};

export function createSelectTool(deps: SelectToolDeps): Tool {
  const { editor, overlays } = deps;
  let mode: Mode | null = null;
  let start: ToolPointer | null = null;
  let last: ToolPointer | null = null;
  let moved = false;
  let gesture: Gesture | null = null;
  /** The card a Shift press in a kanban list counts its range from. */
  let rangeAnchor: string | null = null;

  const viewport = () => editor.getMeta().viewport;
  const nodes = () => editor.getScene().nodes;
  const cb = () => deps.callbacks();
  const selectedNodes = () => editor.getSelection().map((id) => editor.getNode(id)).filter((n): n is BoardNode => !!n);
  const under = (p: ToolPointer) => hitTest(nodes(), { x: p.x, y: p.y }, editor.sceneRev, viewport().zoom);

  function panBy(dx: number, dy: number): void {
    const v = viewport();
    const next = { x: v.x + dx, y: v.y + dy, zoom: v.zoom };
    editor.setViewport(next);
    cb().onViewportChange?.(next);
  }

  function beginGesture(): void {
    if (gesture) return;
    gesture = editor.beginGesture();
    cb().onManipulatingChange?.(true);
  }

  function reset(): void {
    if (mode?.kind === "textScroll") deps.textScroll?.interact(null);
    const wasManipulating = gesture !== null;
    mode = null;
    start = null;
    last = null;
    moved = false;
    gesture = null;
    overlays.marquee = null;
    overlays.guides = null;
    overlays.dropFrameId = null;
    overlays.moving = false;
    overlays.kanbanDrag = null;
    if (wasManipulating) cb().onManipulatingChange?.(false);
    deps.repaint();
  }

  function startMove(p: ToolPointer, nodeId: string | null, wasSelected: boolean): void {
    mode = {
      kind: "move", nodeId, wasSelected, anchor: null, guideBox: null, refs: [], applied: { x: 0, y: 0 }, plan: null, frames: [], closures: new Map(),
    };
    start = p;
  }

  /** Top-left of the unlocked selection, its box and the boxes of what it may line up with. */
  function prepareMove(m: Extract<Mode, { kind: "move" }>): void {
    const sel = selectedNodes();
    const boxes = sel.filter((n) => !n.locked).map(nodeBox);
    m.anchor = boxes.length ? { x: Math.min(...boxes.map((b) => b.minX)), y: Math.min(...boxes.map((b) => b.minY)) } : null;
    m.guideBox = worldBounds(sel);
    const v = viewport();
    const grow = 160 / Math.max(0.05, v.zoom);
    const { width: w, height: h } = deps.viewSize();
    const view = { minX: -v.x / v.zoom - grow, minY: -v.y / v.zoom - grow, maxX: (w - v.x) / v.zoom + grow, maxY: (h - v.y) / v.zoom + grow };
    const skip = new Set(expandSelectionToGroups(editor, editor.getSelection()));
    for (const n of nodes()) if (n.parentId && skip.has(n.parentId)) skip.add(n.id);
    m.plan = planMove(editor, editor.getSelection());
    m.frames = nodes().filter((n) => n.type === "frame");
    m.refs = spatialSearch(nodes(), view, editor.sceneRev).filter((i) => !skip.has(i.node.id)).map((i) => ({ minX: i.minX, minY: i.minY, maxX: i.maxX, maxY: i.maxY }));
  }

  function dragMove(m: Extract<Mode, { kind: "move" }>, p: ToolPointer): void {
    if (!start) return;
    const z = viewport().zoom;
    let dx = (p.sx - start.sx) / z;
    let dy = (p.sy - start.sy) / z;
    overlays.guides = null;
    let snapped = false;
    if (p.shift && m.guideBox && m.refs.length) {
      const box = { minX: m.guideBox.minX + dx, minY: m.guideBox.minY + dy, maxX: m.guideBox.maxX + dx, maxY: m.guideBox.maxY + dy };
      const snap = alignSnap(box, m.refs, 7 / z);
      if (snap.guides.length) {
        dx += snap.dx;
        dy += snap.dy;
        overlays.guides = snap.guides;
        snapped = true;
      }
    }
    if (!snapped && p.ctrl && m.anchor) {
      const step = deps.gridStep();
      dx = snapToGrid(m.anchor.x + dx, step) - m.anchor.x;
      dy = snapToGrid(m.anchor.y + dy, step) - m.anchor.y;
    }
    if (m.plan) applyMove(editor, m.plan, dx - m.applied.x, dy - m.applied.y, { live: true });
    m.applied = { x: dx, y: dy };
    const closure = (id: string) => {
      let held = m.closures.get(id);
      if (!held) m.closures.set(id, (held = moveClosure(nodes(), [id])));
      return held;
    };
    overlays.dropFrameId = dropFrameTarget(nodes(), editor.getSelection(), m.frames, (id) => editor.getNode(id), closure);
    const card = m.nodeId ? editor.getNode(m.nodeId) : undefined;
    if (card?.type === "kanbanCard") {
      const drop = kanbanDropIndicator(nodes(), card.id);
      overlays.kanbanDrag = { cardId: card.id, drop: drop ? { x: drop.x, y: drop.y, width: drop.width } : null };
    }
  }

  /** Adds a card's list and the cards from the range anchor to it; false when the card is in no list. */
  function selectCardRange(card: BoardNode): boolean {
    const list = typeof card.props.parentId === "string" ? editor.getNode(card.props.parentId) : undefined;
    if (list?.type !== "kanbanGroup") return false;
    const cards = (Array.isArray(list.props.cardIds) ? (list.props.cardIds as unknown[]) : []).filter(
      (id): id is string => typeof id === "string" && editor.getNode(id)?.type === "kanbanCard",
    );
    const sel = new Set(editor.getSelection());
    const lastSelected = [...editor.getSelection()].reverse().find((id) => cards.includes(id));
    const anchor = rangeAnchor && cards.includes(rangeAnchor) ? rangeAnchor : (lastSelected ?? card.id);
    const [a, b] = [cards.indexOf(anchor), cards.indexOf(card.id)].sort((p, q) => p - q);
    sel.add(list.id);
    for (const id of cards.slice(a, b + 1)) sel.add(id);
    rangeAnchor = anchor;
    editor.setSelection(sel);
    return true;
  }

  /** Whether a press on an unlocked card lands on its collapse corner. */
  function onCardToggle(p: ToolPointer, node: BoardNode): boolean {
    return node.type === "kanbanCard" && !node.locked && p.x >= node.x + node.width - CARD_TOGGLE_WIDTH && p.x <= node.x + node.width &&
      p.y >= node.y && p.y <= node.y + CARD_TOGGLE_HEIGHT;
  }

  /** Moves the dragged end or bend point of a connector to the pointer. */
  function dragConnectorHandle(m: Extract<Mode, { kind: "connHandle" }>, p: ToolPointer): void {
    const at = p.ctrl ? { x: snapToGrid(p.x, deps.gridStep()), y: snapToGrid(p.y, deps.gridStep()) } : { x: p.x, y: p.y };
    if (m.handle === "start" || m.handle === "end") {
      const end = nearestAttach(nodes(), at.x, at.y, null, CONNECTOR_SNAP_PX / Math.max(0.01, viewport().zoom));
      setConnectorEndpoint(editor, m.nodeId, m.handle, end.x, end.y, end.nodeId, { live: true });
      return;
    }
    const wps = m.waypoints.map((w) => ({ ...w }));
    wps[m.handle] = at;
    setConnectorWaypoints(editor, m.nodeId, wps, { live: true });
  }

  /** A press on a handle of a selected connector starts dragging it; a span's middle first adds a bend there. */
  function pressConnectorHandle(p: ToolPointer, n: BoardNode): boolean {
    const h = connectorHandleAt(n, viewport(), p.sx, p.sy);
    if (!h) return false;
    const waypoints = connectorPoints(n).slice(1, -1);
    if (h.kind === "edge") {
      beginGesture();
      waypoints.splice(h.index, 0, { x: h.x, y: h.y });
      setConnectorWaypoints(editor, n.id, waypoints, { live: true });
      mode = { kind: "connHandle", nodeId: n.id, handle: h.index, waypoints };
    } else mode = { kind: "connHandle", nodeId: n.id, handle: h.kind === "wp" ? h.index : h.kind, waypoints };
    return true;
  }

  function pressNode(p: ToolPointer, node: BoardNode): boolean {
    const wasSelected = editor.getSelection().includes(node.id);
    if (isAnswerCard(node) && onAnswerCollapseButton(node, p.x, p.y)) {
      toggleAnswerCollapsed(editor, node.id);
      return false;
    }
    if (onCardToggle(p, node)) {
      toggleKanbanCard(editor, node.id);
      return false;
    }
    if (p.shift && !p.ctrl && !p.meta && node.type === "kanbanCard" && selectCardRange(node)) return false;
    if (p.shift && !p.ctrl && !p.meta && node.type === "frame") {
      const sel = new Set(editor.getSelection());
      for (const id of moveClosure(nodes(), [node.id])) sel.add(id);
      editor.setSelection(sel);
      return false;
    }
    if (p.ctrl || p.meta || p.shift) {
      toggleSelectionWithGroups(editor, node.id);
      if (!editor.getSelection().includes(node.id)) return false;
    } else {
      if (!wasSelected) {
        editor.setSelection(expandSelectionToGroups(editor, [node.id]));
        cb().onPlainSelect?.(node.id);
      }
      if (node.type === "kanbanCard") rangeAnchor = node.id;
    }
    startMove(p, node.id, wasSelected);
    return true;
  }

  function pressHandles(p: ToolPointer): boolean {
    const sel = selectedNodes();
    const v = viewport();
    if (sel.length === 1) {
      const n = sel[0];
      if (n.locked) return false;
      if (n.type === "connector") return pressConnectorHandle(p, n);
      const h = handleAt(n, v, p.sx, p.sy);
      if (h === "rotate") {
        const c = centreOf(n);
        mode = { kind: "rotate", nodeId: n.id, origin: n.rotation, startAngle: angleAbout(c, p) };
        return true;
      }
      if (h === "nw" || h === "ne" || h === "se" || h === "sw") {
        mode = { kind: "resize", nodeId: n.id, handle: h, origin: nodeBounds(n), rotation: n.rotation };
        return true;
      }
      // Connection handles start a connector: that belongs to the connector tool.
      return false;
    }
    if (sel.length > 1) {
      const rect = selectionScreenRect(sel, v);
      const corner = rect ? boundsHandleAt(rect, p.sx, p.sy) : null;
      if (!corner) return false;
      const images = sel.filter((n) => n.type === "image" && !n.locked);
      if (images.length > 1 && sel.every((n) => IMAGE_GROUP_KINDS.has(n.type))) {
        const items = images.map((n) => ({ id: n.id, rect: nodeBounds(n) }));
        const b = worldBounds(images)!;
        mode = { kind: "groupResize", handle: corner, origin: { x: b.minX, y: b.minY, w: b.maxX - b.minX, h: b.maxY - b.minY }, items };
        return true;
      }
      startMove(p, null, true);
      return true;
    }
    return false;
  }

  /** A press on empty canvas close to the selection grabs it, except well inside a single selected frame. */
  function grabsSelection(p: ToolPointer): boolean {
    const sel = selectedNodes();
    if (!sel.length || p.shift || p.ctrl || p.meta || p.alt) return false;
    const v = viewport();
    const rect = sel.length === 1 ? nodeScreenRect(sel[0], v) : selectionScreenRect(sel, v)!;
    if (!insideGrown(rect, p.sx, p.sy, GRAB_MARGIN)) return false;
    if (sel.length === 1 && sel[0].type === "frame") {
      const inner = { x: rect.x + 8, y: rect.y + 8, w: rect.w - 16, h: rect.h - 16 };
      if (inner.w > 0 && inner.h > 0 && insideGrown(inner, p.sx, p.sy, 0)) return false;
    }
    return true;
  }

  function finishRight(p: ToolPointer): void {
    const node = under(p);
    if (node && !editor.getSelection().includes(node.id)) editor.setSelection(expandSelectionToGroups(editor, [node.id]));
    const o = deps.hostOrigin();
    cb().onCanvasContextMenu?.({ sx: p.sx, sy: p.sy, clientX: p.sx + o.left, clientY: p.sy + o.top, nodeId: node?.id ?? null });
  }

  return {
    id: "select",

    down(p) {
      reset();
      if (p.button === 2) {
        mode = { kind: "right" };
        start = last = p;
        return true;
      }
      if (p.button !== 0 && p.button !== 1) return false;
      start = last = p;
      cb().onPointerWorld?.(p.x, p.y);
      if (deps.spaceHeld() || p.button === 1) {
        mode = { kind: "pan" };
        return true;
      }
      if (p.ctrl || p.meta) {
        const href = linkAt(editor, { x: p.x, y: p.y }, viewport().zoom);
        if (href) {
          reset();
          cb().onOpenLink?.(href);
          return false;
        }
      }
      const node = under(p);
      const bar = node && deps.textScroll ? pressBar(deps.textScroll, node, p.x, p.y) : null;
      if (bar) {
        mode = { kind: "textScroll", ...bar };
        return true;
      }
      if (pressHandles(p)) return true;
      if (node) {
        if (pressNode(p, node)) return true;
        reset();
        return false;
      }
      if (grabsSelection(p)) {
        startMove(p, null, true);
        return true;
      }
      if (!p.shift && !p.ctrl && !p.meta) editor.setSelection([]);
      mode = { kind: "box", additive: p.shift || p.ctrl || p.meta };
      overlays.marquee = { x: p.sx, y: p.sy, w: 0, h: 0 };
      deps.repaint();
      return true;
    },

    move(p) {
      if (!mode || !start || !last) return;
      const prev = last;
      last = p;
      if (mode.kind !== "right" && mode.kind !== "window") cb().onPointerWorld?.(p.x, p.y);
      if (!moved && Math.hypot(p.sx - start.sx, p.sy - start.sy) > MOVE_THRESHOLD) moved = true;
      switch (mode.kind) {
        case "right":
          if (!moved) return;
          if (cb().onRightDragWindow) {
            mode = { kind: "window" };
            cb().onRightDragWindow!(p.sx - start.sx, p.sy - start.sy, true);
          } else {
            // Without a window to move the right button pans, from where it was pressed.
            mode = { kind: "pan" };
            panBy(p.sx - start.sx, p.sy - start.sy);
          }
          return;
        case "window":
          cb().onRightDragWindow?.(p.sx - prev.sx, p.sy - prev.sy, false);
          return;
        case "pan":
          panBy(p.sx - prev.sx, p.sy - prev.sy);
          return;
        case "move":
          if (!moved) return;
          if (!gesture) {
            beginGesture();
            prepareMove(mode);
            overlays.moving = true;
          }
          dragMove(mode, p);
          deps.repaint();
          return;
        case "rotate": {
          if (!moved) return;
          beginGesture();
          const n = editor.getNode(mode.nodeId);
          if (!n) return;
          let deg = mode.origin + (angleAbout(centreOf(n), p) - mode.startAngle);
          if (p.ctrl) deg = snapAngle(deg, 45);
          setNodeRotation(editor, mode.nodeId, deg, { live: true });
          return;
        }
        case "resize": {
          if (!moved) return;
          beginGesture();
          const n = editor.getNode(mode.nodeId);
          if (!n) return;
          const step = p.ctrl ? deps.gridStep() : undefined;
          const pt = step && mode.rotation === 0 ? { x: snapToGrid(p.x, step), y: snapToGrid(p.y, step) } : { x: p.x, y: p.y };
          const r = resizeFromCorner(mode.origin, mode.rotation, mode.handle, pt, resizeRule(n), step);
          setNodeBounds(editor, mode.nodeId, r.x, r.y, r.w, r.h, { live: true });
          return;
        }
        case "groupResize": {
          if (!moved) return;
          beginGesture();
          const step = p.ctrl ? deps.gridStep() : undefined;
          const pt = step ? { x: snapToGrid(p.x, step), y: snapToGrid(p.y, step) } : { x: p.x, y: p.y };
          const { factor, about } = groupScale(mode.origin, mode.handle, pt);
          for (const it of mode.items) {
            const r = it.rect;
            setNodeBounds(editor, it.id, about.x + (r.x - about.x) * factor, about.y + (r.y - about.y) * factor, r.w * factor, r.h * factor, { live: true });
          }
          return;
        }
        case "connHandle":
          if (!moved) return;
          beginGesture();
          dragConnectorHandle(mode, p);
          return;
        case "textScroll":
          if (deps.textScroll) dragBar(deps.textScroll, mode, editor.getNode(mode.nodeId), p.y);
          return;
        case "box":
          overlays.marquee = {
            x: Math.min(start.sx, p.sx), y: Math.min(start.sy, p.sy), w: Math.abs(p.sx - start.sx), h: Math.abs(p.sy - start.sy),
          };
          deps.repaint();
          return;
      }
    },

    up(p) {
      const m = mode;
      const s = start;
      if (!m || !s) {
        reset();
        return;
      }
      const click = Math.hypot(p.sx - s.sx, p.sy - s.sy) <= CLICK_RADIUS;
      if (m.kind === "right" || (m.kind === "pan" && s.button === 2 && !moved)) {
        if (click) finishRight(p);
      } else if (m.kind === "box") {
        if (Math.hypot(p.sx - s.sx, p.sy - s.sy) >= CLICK_RADIUS) {
          const z = viewport().zoom;
          const v = viewport();
          const rect = {
            minX: (Math.min(s.sx, p.sx) - v.x) / z, minY: (Math.min(s.sy, p.sy) - v.y) / z,
            maxX: (Math.max(s.sx, p.sx) - v.x) / z, maxY: (Math.max(s.sy, p.sy) - v.y) / z,
          };
          const hits = expandSelectionToGroups(editor, marqueeHits(nodes(), rect, editor.sceneRev));
          editor.setSelection(m.additive ? new Set([...editor.getSelection(), ...hits]) : hits);
        }
      } else if (m.kind === "move") {
        if (gesture && moved) {
          // The drop joins the drag's step; the reparenting below closes it.
          const kanban = editor.getSelection().filter((id) => {
            const n = editor.getNode(id);
            return !!n && !n.locked && (n.type === "kanbanCard" || n.type === "kanbanGroup");
          });
          if (kanban.length) gesture.update(kanbanDropMutator(editor, kanban, { x: p.x, y: p.y }));
          reparentSelectionFromContainment(editor);
        }
        else if (!moved && m.wasSelected && m.nodeId) cb().onClickSelected?.(m.nodeId);
      }
      // The reparenting above already closed the gesture's step when it changed anything; this closes it
      // otherwise, and reset reports the manipulation as ended.
      gesture?.commit();
      reset();
    },

    cancel() {
      gesture?.cancel();
      reset();
    },
  };
}
