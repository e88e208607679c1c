// The canvas host's pointer, wheel and keyboard listeners. Pointer events become tool pointers and go through
// the one pointer router to the active tool; the wheel zooms once a frame; Escape and a lost pointer cancel the
// drag. Tools added later register in `tools` by id and get the same events.

import type { BoardEditor } from "../board";
import { deleteSelection } from "../board/ops/selection";
import type { OverlayValues } from "../canvas/overlays";
import { getGridStep } from "../canvas/gridPlan";
import { isEditableTarget } from "./editableTarget";
import { createHandTool } from "./hand";
import { createPointerRouter, type PointerRouter } from "./router";
import { hitTest } from "../canvas/spatial/hit";
import { doubleClick, type DoubleClickCallbacks } from "./doubleClick";
import { CLICK_RADIUS, type CanvasCallbacks, createSelectTool } from "./select";
import { type PointerEventLike, toolPointer, type Tool, type ToolPointer } from "./tool";
import { snapToGrid } from "./snap";
import { createConnectorTool } from "./connector";
import type { CreationCallbacks, CreationDeps, CreationProps } from "./creation";
import { createObjectEraser, createPrecisionEraser } from "./erasers";
import { createInkTool } from "./ink";
import { createPlacementTool } from "./place";
import { type TextScroll, wheelScroll } from "./textScroll";
import { createWheelZoom } from "./wheel";

export type { TextScroll } from "./textScroll";

export interface CanvasInputDeps {
  host: HTMLElement;
  editor: BoardEditor;
  overlays: OverlayValues;
  repaint(): void;
  viewSize(): { width: number; height: number };
  /** The active tool's id; unknown ids fall back to the select tool. */
  toolId(): string;
  /** The node being edited in place, if any: keys then belong to the editor field. */
  editingId(): string | null;
  callbacks(): CanvasInputCallbacks;
  /** The text scroll of shown nodes, when the renderer has them. */
  textScroll?: TextScroll;
  /** The brush, sticky colour, shape kind and frame preset the creation tools use. */
  creationProps?(): CreationProps;
}

export interface CanvasInputCallbacks extends CanvasCallbacks, DoubleClickCallbacks, CreationCallbacks {
  /** The sticky note, text node, kanban card or code block under the pointer when it changes, else null. */
  onHoverNode?: (id: string | null) => void;
}

const HOVER_KINDS = new Set(["sticky", "text", "kanbanCard", "code"]);
const MODIFIER_KEYS = new Set(["Shift", "Control", "Alt"]);

export interface CanvasInput {
  readonly router: PointerRouter;
  /** Tools by id; the select and hand tools are there from the start. */
  readonly tools: Map<string, Tool>;
  dispose(): void;
}

export function attachCanvasInput(deps: CanvasInputDeps): CanvasInput {
  const { host, editor } = deps;
  let space = false;
  const origin = () => {
    const r = host.getBoundingClientRect();
    return { left: r.left, top: r.top };
  };
  const viewport = () => editor.getMeta().viewport;
  const select = createSelectTool({
    editor,
    overlays: deps.overlays,
    repaint: deps.repaint,
    gridStep: getGridStep,
    spaceHeld: () => space,
    viewSize: deps.viewSize,
    hostOrigin: origin,
    callbacks: deps.callbacks,
    textScroll: deps.textScroll,
  });
  const creation: CreationDeps = {
    editor,
    overlays: deps.overlays,
    repaint: deps.repaint,
    gridStep: getGridStep,
    props: () => deps.creationProps?.() ?? {},
    callbacks: deps.callbacks,
    requestFrame: (cb) => requestAnimationFrame(cb),
    cancelFrame: (h) => cancelAnimationFrame(h),
    setInterval: (cb, ms) => window.setInterval(cb, ms),
    clearInterval: (h) => window.clearInterval(h),
  };
  const pen = createInkTool("pen", creation);
  const highlighter = createInkTool("highlighter", creation);
  const precisionEraser = createPrecisionEraser(creation);
  /** Tools that follow the pointer without a drag (the branch ghost, the eraser cursor). */
  const hovering = new Map<string, { hover(p: ToolPointer | null): void }>([["pen", pen], ["highlighter", highlighter], ["precisionEraser", precisionEraser]]);
  const tools = new Map<string, Tool>([
    ["select", select],
    ["hand", createHandTool()],
    ["pen", pen],
    ["highlighter", highlighter],
    ["eraser", createObjectEraser(creation)],
    ["precisionEraser", precisionEraser],
    ["connector", createConnectorTool(creation)],
    ...(["sticky", "shape", "text", "code", "frame"] as const).map((k): [string, Tool] => [k, createPlacementTool(k, creation)]),
  ]);
  let hoverTool: string | null = null;
  /** Tells the tool under the pointer where it is; the one before it that the pointer is gone. */
  const hoverWith = (p: ToolPointer | null) => {
    const id = p ? deps.toolId() : null;
    if (hoverTool !== null && hoverTool !== id) hovering.get(hoverTool)?.hover(null);
    hoverTool = id && hovering.has(id) ? id : null;
    if (hoverTool) hovering.get(hoverTool)!.hover(p);
  };
  const router = createPointerRouter({ editor }, select);
  const pick = () => tools.get(deps.toolId()) ?? select;
  const wheel = createWheelZoom({
    viewport,
    setViewport: (v) => {
      editor.setViewport(v);
      deps.callbacks().onViewportChange?.(v);
    },
    requestFrame: (cb) => requestAnimationFrame(cb),
    cancelFrame: (h) => cancelAnimationFrame(h),
  });

  /** Where the last press went down, and whether the pointer went further than a click from it before release. */
  let pressAt: { x: number; y: number } | null = null;
  let lastPressMoved = false;
  const onPointerDown = (e: PointerEvent) => {
    // The middle button would scroll or paste the primary selection.
    if (e.button === 1) e.preventDefault();
    pressAt = { x: e.clientX, y: e.clientY };
    router.setTool(pick());
    if (router.down(toolPointer(e, origin(), viewport()))) {
      try {
        host.setPointerCapture(e.pointerId);
      } catch {
        // A pointer that is already gone cannot be captured; its up or cancel still reaches the router.
      }
    }
  };
  let hovered: string | null = null;
  const hover = (id: string | null) => {
    if (id === hovered) return;
    hovered = id;
    deps.callbacks().onHoverNode?.(id);
  };
  /** The last pointer over the host, kept so that a modifier key can replay it. */
  let lastPointer: Pick<PointerEventLike, "pointerId" | "clientX" | "clientY"> | null = null;
  const setMark = (name: "snapCursor" | "cursor", value: string | null) => {
    if (value === null) delete host.dataset[name];
    else host.dataset[name] = value;
  };
  /** With Ctrl held over the canvas a cross marks the grid point the pointer snaps to. */
  const showSnapCursor = (p: ToolPointer | null) => {
    const v = viewport();
    const step = getGridStep();
    const next = p && p.ctrl ? { sx: snapToGrid(p.x, step) * v.zoom + v.x, sy: snapToGrid(p.y, step) * v.zoom + v.y } : null;
    const was = deps.overlays.snapCursor;
    if (was === next || (was && next && was.sx === next.sx && was.sy === next.sy)) return;
    deps.overlays.snapCursor = next;
    setMark("snapCursor", next ? "" : null);
    deps.repaint();
  };
  const moveTo = (p: ToolPointer) => {
    showSnapCursor(p);
    if (router.dragging) {
      router.move(p);
      return;
    }
    hoverWith(p);
    const node = hitTest(editor.getScene().nodes, p, editor.sceneRev, viewport().zoom);
    hover(node && HOVER_KINDS.has(node.type) ? node.id : null);
    setMark("cursor", node?.type === "frame" && deps.toolId() === "select" ? "move" : null);
  };
  const onPointerMove = (e: PointerEvent) => {
    lastPointer = { pointerId: e.pointerId, clientX: e.clientX, clientY: e.clientY };
    moveTo(toolPointer(e, origin(), viewport()));
  };
  const onPointerLeave = () => {
    lastPointer = null;
    deps.overlays.guides = null;
    if (!router.dragging) hoverWith(null);
    hover(null);
    setMark("cursor", null);
    showSnapCursor(null);
    deps.repaint();
  };
  /**
   * Shift, Ctrl and Alt change what the pointer does where it stands (the branch ghost, snapping): the last
   * pointer is replayed with the new flags, and pressing Ctrl replays it as a whole move so that hover and drag
   * see it at once.
   */
  const onModifier = (e: KeyboardEvent) => {
    if (!lastPointer || e.repeat) return;
    const flags = { button: -1, shiftKey: e.shiftKey, ctrlKey: e.ctrlKey, altKey: e.altKey, metaKey: e.metaKey };
    const p = toolPointer({ ...lastPointer, ...flags }, origin(), viewport());
    if (e.type === "keydown" && e.key === "Control") moveTo(p);
    else if (!router.dragging) hoverWith(p);
    if (e.type === "keyup" && e.key === "Control") {
      deps.overlays.guides = null;
      showSnapCursor(null);
      deps.repaint();
    }
  };
  const onDoubleClick = (e: MouseEvent) => {
    // The engine makes a double click of any two quick presses at one place, drags and pans included: two Space
    // pans begun at one spot would edit the node there, or add text on empty canvas.
    if (e.button !== 0 || deps.editingId() || space || lastPressMoved) return;
    const o = origin();
    doubleClick(editor, e.clientX - o.left, e.clientY - o.top, deps.toolId(), deps.callbacks());
  };
  const onPointerUp = (e: PointerEvent) => {
    lastPressMoved = !!pressAt && Math.hypot(e.clientX - pressAt.x, e.clientY - pressAt.y) > CLICK_RADIUS;
    pressAt = null;
    router.up(toolPointer(e, origin(), viewport()));
    if (host.hasPointerCapture?.(e.pointerId)) host.releasePointerCapture(e.pointerId);
  };
  const onPointerCancel = (e: PointerEvent) => router.cancel(e.pointerId);
  /** Scrolls the overflowing text under the pointer by half the wheel's delta; false when there is none. */
  const scrollText = (sx: number, sy: number, deltaY: number): boolean => {
    const scroll = deps.textScroll;
    const v = viewport();
    const node = scroll && hitTest(editor.getScene().nodes, { x: (sx - v.x) / v.zoom, y: (sy - v.y) / v.zoom }, editor.sceneRev, v.zoom);
    return !!scroll && !!node && wheelScroll(scroll, node, editor.getSelection().includes(node.id), deltaY);
  };
  const onWheel = (e: WheelEvent) => {
    e.preventDefault();
    const o = origin();
    const sx = e.clientX - o.left;
    const sy = e.clientY - o.top;
    // Ctrl+wheel always zooms.
    if (!e.ctrlKey && !e.metaKey && scrollText(sx, sy, e.deltaY)) return;
    wheel.push(e.deltaY, sx, sy);
  };
  // The web view's own menu would take the pointer and break the right-button drag; the canvas reports its
  // own menu on release instead.
  const onContextMenu = (e: Event) => e.preventDefault();
  const onKeyDown = (e: KeyboardEvent) => {
    if (e.key === "Escape" && router.dragging) {
      router.cancel();
      e.preventDefault();
      return;
    }
    if (isEditableTarget(e.target)) return;
    if (MODIFIER_KEYS.has(e.key) && !deps.editingId()) onModifier(e);
    if (e.key === " ") space = true;
    // Undo, redo and delete are the canvas's own keys: the window's key map leaves them to it.
    if (deps.editingId() || router.dragging || e.defaultPrevented) return;
    const mod = e.ctrlKey || e.metaKey;
    const key = e.key.toLowerCase();
    if (mod && key === "z") {
      if (e.shiftKey) editor.redo();
      else editor.undo();
      e.preventDefault();
    } else if (!mod && (e.key === "Delete" || e.key === "Backspace")) {
      deleteSelection(editor);
      e.preventDefault();
    }
  };
  const onKeyUp = (e: KeyboardEvent) => {
    if (e.key === " ") space = false;
    if (MODIFIER_KEYS.has(e.key) && !isEditableTarget(e.target) && !deps.editingId()) onModifier(e);
  };
  const onBlur = () => {
    space = false;
    deps.overlays.guides = null;
    showSnapCursor(null);
    deps.repaint();
  };

  // Every listener once, so that dispose takes away exactly what was added.
  const onHost: [string, EventListener, AddEventListenerOptions?][] = [
    ["pointerdown", onPointerDown as EventListener],
    ["pointermove", onPointerMove as EventListener],
    ["pointerup", onPointerUp as EventListener],
    ["pointercancel", onPointerCancel as EventListener],
    ["lostpointercapture", onPointerCancel as EventListener],
    ["wheel", onWheel as EventListener, { passive: false }],
    ["contextmenu", onContextMenu],
    ["pointerleave", onPointerLeave],
    ["dblclick", onDoubleClick as EventListener],
  ];
  const onWindow: [string, EventListener][] = [
    ["keydown", onKeyDown as EventListener],
    ["keyup", onKeyUp as EventListener],
    ["blur", onBlur],
  ];
  for (const [type, fn, opts] of onHost) host.addEventListener(type, fn, opts);
  for (const [type, fn] of onWindow) window.addEventListener(type, fn);

  return {
    router,
    tools,
    dispose() {
      router.cancel();
      wheel.dispose();
      for (const [type, fn] of onHost) host.removeEventListener(type, fn);
      for (const [type, fn] of onWindow) window.removeEventListener(type, fn);
    },
  };
}
