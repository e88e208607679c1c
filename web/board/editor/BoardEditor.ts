import { renumberZBands } from "../zbands";
import { defaultMeta, emptyScene, isViewSlotKey, normalizeBackground } from "../model";
import { migrateColorSlots } from "../palette";
import type {
  AgentRunProps,
  Background,
  BoardMeta,
  BoardNode,
  Scene,
  StickySize,
  UndoPatch,
  UndoState,
  Viewport,
} from "../types";
import * as create from "../ops/create";
import { resizeNode, setStickySize, switchType, type SwitchTarget } from "../ops/reshape";
import { kanbanHooks } from "./kanbanHooks";
import { NodeIndex } from "./nodeIndex";
import { applyPatchToNodes } from "./patch";
import { insertInto, PatchRecorder, removeFrom, type DraftTools } from "./recorder";

export type { DraftTools } from "./recorder";

/**
 * A scene change. `draft` reads like the scene and writes straight through to it while the
 * recorder notes what changes. Find nodes with `tools.node(id)` (O(1)) rather than scanning
 * `draft.nodes`, which wraps every node it passes. Draft objects are proxies: copy them with
 * `deepCopy`, not `structuredClone` (which refuses proxies), and never keep them past the call.
 */
export type Mutator = (draft: Scene, tools: DraftTools) => void;

export interface CommitOptions {
  recordHistory?: boolean;
  label?: string;
  ids?: readonly string[];
}

export interface LoadOptions {
  animate?: boolean;
}

export const HISTORY_LIMIT = 100;

const KANBAN_TYPES = new Set(["kanbanBoard", "kanbanGroup", "kanbanCard"]);

/**
 * The one document object: every change to the loaded board goes through it. Scene changes are
 * mutators run inside `commit`, recorded into one undo step each (or one per gesture or
 * transaction); subscribers hear of every change; the revision counters tell the renderer what
 * kind of change happened.
 */
export class BoardEditor {
  private scene: Scene;
  private meta: BoardMeta;
  private selection = new Set<string>();
  private undoStack: UndoPatch[] = [];
  private redoStack: UndoPatch[] = [];
  readonly historyLimit = HISTORY_LIMIT;
  private capture: PatchRecorder | null = null;
  private captureLabel: string | null = null;
  private captureIds: string[] | null = null;
  private _lastMutation: UndoPatch | null = null;
  private readonly listeners = new Set<() => void>();
  /** The internal clipboard: deep copies of copied nodes. */
  clipboard: BoardNode[] = [];
  private suppressHistory = false;
  private quietDepth = 0;
  private _sceneRev = 0;
  private _docRev = 0;
  private _viewportRev = 0;
  private _uiRev = 0;
  private _loadSerial = 0;
  private suppressNodeEnter = false;
  private readonly index: NodeIndex;
  private readonly liveTools: DraftTools;
  /** Depth of unrecorded commits running straight on the live scene. */
  private unwatched = 0;

  constructor(scene?: Scene, meta?: BoardMeta) {
    this.scene = scene ?? emptyScene();
    this.meta = meta ?? defaultMeta();
    this.index = new NodeIndex(() => this.scene.nodes);
    this.liveTools = {
      indexOf: (id) => this.index.indexOf(id, this.unwatched > 0),
      node: (id) => {
        const i = this.index.indexOf(id, this.unwatched > 0);
        return i < 0 ? undefined : this.scene.nodes[i];
      },
      insert: (node, index) => {
        insertInto(this.scene.nodes, node, index);
        this.index.invalidate();
      },
      remove: (ids) => {
        const removed = removeFrom(this.scene.nodes, ids, this.index);
        this.index.invalidate();
        return removed;
      },
    };
  }

  // ---- counters ----

  get sceneRev(): number {
    return this._sceneRev;
  }
  get docRev(): number {
    return this._docRev;
  }
  get viewportRev(): number {
    return this._viewportRev;
  }
  get uiRev(): number {
    return this._uiRev;
  }
  get loadSerial(): number {
    return this._loadSerial;
  }
  get lastMutation(): UndoPatch | null {
    return this._lastMutation;
  }

  // ---- reading ----

  /** The live scene itself. Change it only through `commit`. */
  getScene(): Scene {
    return this.scene;
  }

  getMeta(): BoardMeta {
    return this.meta;
  }

  getSelection(): string[] {
    return [...this.selection];
  }

  /** The live node (not a copy); change it only through `commit`. */
  getNode(id: string): BoardNode | undefined {
    return this.liveTools.node(id);
  }

  getBackground(): Background {
    return normalizeBackground(this.meta.background);
  }

  // ---- notification ----

  subscribe(callback: () => void): () => void {
    // Wrapped so that subscribing the same function twice gives two independent subscriptions.
    const entry = () => callback();
    this.listeners.add(entry);
    return () => {
      this.listeners.delete(entry);
    };
  }

  emit(): void {
    for (const l of [...this.listeners]) l();
  }

  private notify(): void {
    if (this.quietDepth === 0) this.emit();
  }

  // ---- recording ----

  private openCapture(label: string | null, ids: readonly string[] | null): void {
    this.capture = new PatchRecorder(this.scene, this.getBackground(), this.index);
    this.captureLabel = label;
    this.captureIds = ids && ids.length ? [...ids] : null;
  }

  private joinCapture(label: string | undefined, ids: readonly string[] | undefined): void {
    if (label !== undefined) this.captureLabel = label;
    if (ids && ids.length) this.captureIds = [...(this.captureIds ?? []), ...ids];
  }

  private dropCapture(): void {
    this.capture = null;
    this.captureLabel = null;
    this.captureIds = null;
  }

  private pushStep(patch: UndoPatch): void {
    this._lastMutation = patch;
    this.undoStack.push(patch);
    if (this.undoStack.length > this.historyLimit) this.undoStack.splice(0, this.undoStack.length - this.historyLimit);
    this.redoStack = [];
  }

  private finalizeCapture(): void {
    const cap = this.capture;
    if (!cap) return;
    const label = this.captureLabel;
    const ids = this.captureIds;
    this.dropCapture();
    const patch = cap.finish(this.getBackground(), ids);
    if (!patch) return;
    if (label !== null) patch.label = label;
    this.pushStep(patch);
  }

  commit(mutator: Mutator, rec: boolean | CommitOptions = true): void {
    const opts: CommitOptions = typeof rec === "boolean" ? { recordHistory: rec } : rec;
    const recordHistory = opts.recordHistory ?? true;
    if (!recordHistory && !this.capture && !this.suppressHistory) {
      this.unwatched++;
      try {
        mutator(this.scene, this.liveTools);
      } finally {
        this.unwatched--;
        // The mutator wrote to the live array unwatched: it may have changed its structure.
        this.index.invalidate();
      }
      this._sceneRev++;
      this._docRev++;
      this.notify();
      return;
    }
    let opened = false;
    if (!this.capture) {
      this.openCapture(opts.label ?? null, opts.ids ?? null);
      opened = true;
    } else {
      this.joinCapture(opts.label, opts.ids);
    }
    const cap = this.capture!;
    mutator(cap.draft, cap.tools);
    this._sceneRev++;
    this._docRev++;
    if (!this.suppressHistory) {
      if (recordHistory) this.finalizeCapture();
      else if (opened) this.dropCapture();
    }
    this.notify();
  }

  /** Closes any open step and opens one labelled "gesture"; the next recorded commit closes it. */
  beginGesture(): void {
    this.finalizeCapture();
    this.openCapture("gesture", null);
  }

  private beginTransaction(): void {
    this.finalizeCapture();
    this.openCapture("transaction", null);
    this.suppressHistory = true;
    this.quietDepth++;
  }

  private endTransaction(): void {
    this.suppressHistory = false;
    this.quietDepth = Math.max(0, this.quietDepth - 1);
    this.finalizeCapture();
    this.emit();
  }

  /** Runs `fn` as one undo step with one notification at the end, also when it throws. */
  transact<T>(fn: () => T): T {
    this.beginTransaction();
    try {
      return fn();
    } finally {
      this.endTransaction();
    }
  }

  /** As `transact`; commits made by other code while `fn` awaits join the same step. */
  async transactAsync<T>(fn: () => Promise<T>): Promise<T> {
    this.beginTransaction();
    try {
      return await fn();
    } finally {
      this.endTransaction();
    }
  }

  // ---- undo history ----

  private applyPatch(patch: UndoPatch, reverse: boolean): void {
    applyPatchToNodes(this.scene, patch, reverse, this.index);
    const bg = reverse ? patch.backgroundBefore : patch.backgroundAfter;
    this.writeBackground(bg === undefined ? this.getBackground() : normalizeBackground(bg));
    this._sceneRev++;
    this._docRev++;
    this.emit();
  }

  private kanbanIds(): string[] | null {
    if (!kanbanHooks()) return null;
    const ids: string[] = [];
    for (const n of this.scene.nodes) if (KANBAN_TYPES.has(n.type)) ids.push(n.id);
    return ids;
  }

  undo(): void {
    this.finalizeCapture();
    const patch = this.undoStack.pop();
    if (!patch) return;
    const hooks = kanbanHooks();
    hooks?.cancelAnimations(this);
    const before = this.kanbanIds();
    this.applyPatch(patch, true);
    if (hooks && before && before.every((id) => this.index.indexOf(id) >= 0)) hooks.relayoutAll(this);
    this.redoStack.push(patch);
  }

  redo(): void {
    const patch = this.redoStack.pop();
    if (!patch) return;
    const hooks = kanbanHooks();
    hooks?.cancelAnimations(this);
    this.applyPatch(patch, false);
    hooks?.relayoutAll(this);
    this.undoStack.push(patch);
  }

  snapshotUndoState(): UndoState {
    return { undo: [...this.undoStack], redo: [...this.redoStack] };
  }

  restoreUndoState(state: UndoState): void {
    this.undoStack = [...state.undo];
    this.redoStack = [...state.redo];
    this._sceneRev++;
  }

  // ---- metadata, background, viewport ----

  setMeta(partial: Partial<BoardMeta>): void {
    this.meta = { ...this.meta, ...partial };
    this._docRev++;
    this.emit();
  }

  private writeBackground(bg: Background): void {
    if (bg === this.getBackground()) return;
    const next: BoardMeta = { ...this.meta };
    if (bg === "grid") delete next.background;
    else next.background = bg;
    this.meta = next;
  }

  setBackground(value: unknown): void {
    const bg = normalizeBackground(value);
    const before = this.getBackground();
    if (bg === before) return;
    if (this.suppressHistory) {
      // Inside a transaction the change belongs to the transaction's step, which compares
      // the background at its opening with the one at its end.
      if (!this.capture) this.openCapture("transaction", null);
    } else {
      this.finalizeCapture();
    }
    this.writeBackground(bg);
    this._docRev++;
    this.emit();
    if (!this.suppressHistory) {
      this.pushStep({
        nodes: { added: [], removed: [], updated: [] },
        backgroundBefore: before,
        backgroundAfter: bg,
        label: "background",
        ids: [],
      });
    }
  }

  setViewport(viewport: Viewport): void {
    this.meta = { ...this.meta, viewport: { x: viewport.x, y: viewport.y, zoom: viewport.zoom } };
    this._viewportRev++;
    this.emit();
  }

  rememberViewSlot(slot: string): boolean {
    if (!isViewSlotKey(slot)) return false;
    const v = this.meta.viewport;
    this.meta = { ...this.meta, viewSlots: { ...(this.meta.viewSlots ?? {}), [slot]: { x: v.x, y: v.y, zoom: v.zoom } } };
    this._viewportRev++;
    this.emit();
    return true;
  }

  recallViewSlot(slot: string): boolean {
    if (!isViewSlotKey(slot)) return false;
    const stored = this.meta.viewSlots?.[slot];
    if (!stored) return false;
    this.setViewport(stored);
    return true;
  }

  // ---- selection ----

  setSelection(ids: Iterable<string>): void {
    this.selection = new Set(ids);
    this._uiRev++;
    this.notify();
  }

  selectAll(): void {
    this.selection = new Set(this.scene.nodes.map((n) => n.id));
    this.emit();
  }

  // ---- loading ----

  /**
   * Takes a scene and its metadata as the new document, after migrating colour slots,
   * renumbering the stacking bands and laying out kanban boards in place on the given scene.
   */
  load(scene: Scene, meta: BoardMeta, options: LoadOptions = {}): void {
    migrateColorSlots(scene.nodes);
    renumberZBands(scene);
    kanbanHooks()?.layoutScene(scene);
    this.scene = scene;
    this.meta = meta;
    this.index.invalidate();
    this.selection = new Set();
    this.undoStack = [];
    this.redoStack = [];
    this.dropCapture();
    this._lastMutation = null;
    this.clipboard = [];
    this.suppressNodeEnter = options.animate !== true;
    this._loadSerial++;
    this._sceneRev++;
    this._docRev++;
    this._viewportRev++;
    this._uiRev++;
    this.emit();
  }

  consumeSuppressNodeEnter(): boolean {
    const v = this.suppressNodeEnter;
    this.suppressNodeEnter = false;
    return v;
  }

  // ---- creating nodes ----

  addSticky(x: number, y: number, text = "", fill?: string, fillSlot?: string): string {
    return create.addSticky(this, x, y, text, fill, fillSlot);
  }

  addShape(x: number, y: number, kind = "rect"): string {
    return create.addShape(this, x, y, kind);
  }

  addText(x: number, y: number, text = ""): string {
    return create.addText(this, x, y, text);
  }

  addCode(x: number, y: number, text = "", opts?: create.CodeOptions): string {
    return create.addCode(this, x, y, text, opts);
  }

  addFrame(x: number, y: number, preset = "custom"): string {
    return create.addFrame(this, x, y, preset);
  }

  addImage(...args: create.MediaArgs<"image">): string {
    return create.addMedia(this, "image", ...args);
  }

  addVideo(...args: create.MediaArgs<"video">): string {
    return create.addMedia(this, "video", ...args);
  }

  addPdf(...args: create.MediaArgs<"pdf">): string {
    return create.addMedia(this, "pdf", ...args);
  }

  addFileLink(x: number, y: number, path: string, name?: string, opts?: create.FileLinkOptions): string {
    return create.addFileLink(this, x, y, path, name, opts);
  }

  addNestedBoard(x: number, y: number, path: string, name?: string, opts?: create.NestedBoardOptions): string {
    return create.addNestedBoard(this, x, y, path, name, opts);
  }

  addWeb(x: number, y: number, opts: create.WebOptions): string {
    return create.addWeb(this, x, y, opts);
  }

  addAgentRun(x: number, y: number, run: AgentRunProps, opts?: { width?: number; height?: number }): string {
    return create.addAgentRun(this, x, y, run, opts);
  }

  // ---- changing kind and size ----

  setStickySize(id: string, size: StickySize): void {
    setStickySize(this, id, size);
  }

  switchType(id: string, target: SwitchTarget, shapeKind = "rect"): void {
    switchType(this, id, target, shapeKind);
  }

  resizeNode(id: string, width: number, height: number, opts?: { live?: boolean }): void {
    resizeNode(this, id, width, height, opts);
  }
}
