import { renumberZBands } from "../zbands";
import { defaultMeta, emptyScene, isViewSlotKey, normalizeBackground } from "../model";
import { migrateColorSlots } from "../palette";
import { isKanbanKind } from "../kinds/registry";
import type { Background, BoardMeta, BoardNode, Scene, UndoPatch, UndoState, Viewport } from "../types";
import { kanbanHooks } from "./kanbanHooks";
import { NodeIndex } from "./nodeIndex";
import { applyPatchToNodes } from "./patch";
import type { CommitOptions, EditorPort, Mutator } from "./port";
import { PatchRecorder } from "./recorder";

export type { DraftTools } from "./recorder";
export type { CommitOptions, EditorPort, Mutator } from "./port";

/**
 * One drag, resize, slider move or text edit, as one undo step. `update` applies an intermediate
 * state; `commit` applies the last one (when given) and pushes the step; `cancel` (Escape, a lost
 * pointer, a tab switch) puts back every record the gesture touched and the selection it found,
 * and pushes nothing. Anything that closes the step first (undo, redo, another recorded commit, a
 * new gesture) ends the gesture: `active` turns false, `update` and `cancel` do nothing, and
 * `commit` records its last change as a step of its own.
 */
export interface Gesture {
  readonly active: boolean;
  update(mutator: Mutator): void;
  commit(mutator?: Mutator, options?: { label?: string; ids?: readonly string[] }): void;
  cancel(): void;
}

export interface LoadOptions {
  animate?: boolean;
  /** The scene has been through `prepareLoadedScene` already (its owner keeps an equal copy of what the editor holds). */
  prepared?: boolean;
}

/**
 * What a load does to the scene it takes, in place: colour slots for boards saved before slots existed, the
 * stacking bands renumbered, kanban boards laid out. True when it may have changed anything.
 */
export function prepareLoadedScene(scene: Scene): boolean {
  const migrated = migrateColorSlots(scene.nodes);
  const renumbered = renumberZBands(scene);
  const laidOut = kanbanHooks()?.layoutScene(scene) ?? false;
  return migrated || renumbered || laidOut;
}

export const HISTORY_LIMIT = 100;

/** How many scene revisions back `changedSince` can still answer. */
const CHANGE_LOG_LENGTH = 64;

/**
 * Hears each scene revision as it is made, also inside batches and transactions: the ids of the nodes it changed
 * (null when that cannot be told: a load), whether it may have added, removed or reordered records, and whether
 * records that stayed may have moved among themselves (moved records are not among the ids).
 */
export type SceneObserver = (ids: readonly string[] | null, structural: boolean, reordered: boolean) => void;

interface ChangeLogEntry {
  /** The ids changed by one scene revision; null when unknown (a load). */
  ids: readonly string[] | null;
}

/**
 * The one document object: every change to the loaded board goes through it. Scene changes are
 * mutators run inside `commit`, recorded into one undo step each (or one per gesture or
 * transaction); subscribers hear of every change; the revision counters tell the renderer what
 * kind of change happened.
 */
export class BoardEditor implements EditorPort {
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
  /** Notifications held back by a transaction or a batch, sent when the last one ends. */
  private pendingNotify = false;
  /** One entry per scene revision, the newest last. */
  private changeLog: ChangeLogEntry[] = [];
  private readonly observers = new Set<SceneObserver>();
  /** The ids of the kanban nodes, once walked for; null until then and after a load. */
  private kanban: Set<string> | null = null;
  /** Ids changed since `kanban` was last brought up to date. */
  private readonly kanbanPending = new Set<string>();

  constructor(scene?: Scene, meta?: BoardMeta) {
    this.scene = scene ?? emptyScene();
    this.meta = meta ?? defaultMeta();
    this.index = new NodeIndex(() => this.scene.nodes);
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
  get canUndo(): boolean {
    return this.undoStack.length > 0;
  }
  get canRedo(): boolean {
    return this.redoStack.length > 0;
  }

  /**
   * The ids of the nodes changed since scene revision `rev`, so that a reader redraws only those;
   * null when that cannot be told (a load in between, or `rev` too old): look at everything.
   */
  changedSince(rev: number): readonly string[] | null {
    const steps = this._sceneRev - rev;
    if (steps === 0) return [];
    if (steps < 0 || steps > this.changeLog.length) return null;
    if (steps === 1) return this.changeLog[this.changeLog.length - 1].ids;
    const ids = new Set<string>();
    for (let i = this.changeLog.length - steps; i < this.changeLog.length; i++) {
      const step = this.changeLog[i].ids;
      if (!step) return null;
      for (const id of step) ids.add(id);
    }
    return [...ids];
  }

  private advanceScene(ids: readonly string[] | null, structural: boolean, reordered = structural, doc = true): void {
    this._sceneRev++;
    if (doc) this._docRev++;
    this.changeLog.push({ ids });
    if (this.changeLog.length > CHANGE_LOG_LENGTH) this.changeLog.shift();
    if (ids === null) this.kanban = null;
    else if (this.kanban) for (const id of ids) this.kanbanPending.add(id);
    for (const observer of this.observers) observer(ids, structural, reordered);
  }

  /**
   * For a reader that must not miss a change however many come between two looks (`changedSince` keeps only the
   * last few); returns the function that stops it.
   */
  observeScene(observer: SceneObserver): () => void {
    const entry: SceneObserver = (ids, structural, reordered) => observer(ids, structural, reordered);
    this.observers.add(entry);
    return () => {
      this.observers.delete(entry);
    };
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
    const i = this.index.indexOf(id);
    return i < 0 ? undefined : this.scene.nodes[i];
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
    this.pendingNotify = false;
    for (const l of [...this.listeners]) l();
  }

  private notify(): void {
    if (this.quietDepth === 0) this.emit();
    else this.pendingNotify = true;
  }

  /**
   * Runs `fn` with the notifications it causes held back and sent once at its end, so that an
   * operation made of several changes (a node created and selected) is one notification. Undo
   * steps stay as `fn` makes them.
   */
  batch<T>(fn: () => T): T {
    this.quietDepth++;
    try {
      return fn();
    } finally {
      this.quietDepth = Math.max(0, this.quietDepth - 1);
      if (this.quietDepth === 0 && this.pendingNotify) this.emit();
    }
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

  /** Closes the open step; true when it pushed one (it changed something). */
  private finalizeCapture(): boolean {
    const cap = this.capture;
    if (!cap) return false;
    const label = this.captureLabel;
    const ids = this.captureIds;
    this.dropCapture();
    const patch = cap.finish(this.getBackground(), ids);
    if (!patch) return false;
    if (label !== null) patch.label = label;
    this.pushStep(patch);
    return true;
  }

  /**
   * Runs a scene change; see `Mutator`. Every call is watched on its own, also an unrecorded one
   * (a live move), so that its changed ids reach `changedSince` and a throw can be rolled back.
   */
  commit(mutator: Mutator, rec: boolean | CommitOptions = true): void {
    const opts: CommitOptions = typeof rec === "boolean" ? { recordHistory: rec } : rec;
    const recordHistory = opts.recordHistory ?? true;
    const opened = !this.capture;
    if (opened) this.openCapture(opts.label ?? null, opts.ids ?? null);
    const cap = this.capture!;
    // A commit made from inside a mutator is watched as part of the outer call.
    const own = cap.beginCall();
    try {
      mutator(cap.draft, cap.tools);
    } catch (err) {
      if (own) cap.rollbackCall();
      if (opened) this.dropCapture();
      throw err;
    }
    if (!opened) this.joinCapture(opts.label, opts.ids);
    const call = own ? cap.endCall() : { ids: [], structural: false, reordered: false };
    this.advanceScene(call.ids, call.structural, call.reordered);
    if (!this.suppressHistory) {
      if (recordHistory) this.finalizeCapture();
      else if (opened) this.dropCapture();
    }
    this.notify();
  }

  /** Closes any open step and opens one for a gesture (labelled "gesture" unless told). */
  beginGesture(label = "gesture"): Gesture {
    this.finalizeCapture();
    this.openCapture(label, null);
    const recorder = this.capture!;
    const selection = [...this.selection];
    const active = () => this.capture === recorder;
    return {
      get active() {
        return active();
      },
      update: (mutator) => {
        if (active()) this.commit(mutator, false);
      },
      commit: (mutator, options = {}) => {
        if (!active()) {
          if (mutator) this.commit(mutator, options);
        } else if (mutator) {
          this.commit(mutator, { ...options, recordHistory: true });
        } else {
          this.joinCapture(options.label, options.ids);
          if (this.finalizeCapture()) this.notify();
        }
      },
      cancel: () => {
        if (active()) this.cancelGesture(recorder, selection);
      },
    };
  }

  private cancelGesture(recorder: PatchRecorder, selection: readonly string[]): void {
    this.dropCapture();
    let changed = false;
    const patch = recorder.finish(this.getBackground(), null);
    if (patch) {
      const { structural, reordered } = applyPatchToNodes(this.scene, patch, true, this.index);
      this.writeBackground(normalizeBackground(patch.backgroundBefore));
      this.advanceScene(patch.ids, structural, reordered);
      changed = true;
    }
    if (selection.length !== this.selection.size || selection.some((id) => !this.selection.has(id))) {
      this.selection = new Set(selection);
      this._uiRev++;
      changed = true;
    }
    if (changed) this.notify();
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
    const { structural, reordered } = applyPatchToNodes(this.scene, patch, reverse, this.index);
    const bg = reverse ? patch.backgroundBefore : patch.backgroundAfter;
    this.writeBackground(bg === undefined ? this.getBackground() : normalizeBackground(bg));
    this.advanceScene(patch.ids, structural, reordered);
    this.emit();
  }

  /** The ids of the kanban nodes now: walked for once, then brought up to date from the changed ids. */
  private kanbanIds(): string[] | null {
    if (!kanbanHooks()) return null;
    if (!this.kanban) {
      this.kanban = new Set();
      for (const n of this.scene.nodes) if (isKanbanKind(n.type)) this.kanban.add(n.id);
    } else {
      for (const id of this.kanbanPending) {
        const n = this.getNode(id);
        if (n && isKanbanKind(n.type)) this.kanban.add(id);
        else this.kanban.delete(id);
      }
    }
    this.kanbanPending.clear();
    return [...this.kanban];
  }

  undo(): void {
    this.finalizeCapture();
    const patch = this.undoStack.pop();
    if (!patch) return;
    const hooks = kanbanHooks();
    hooks?.cancelAnimations(this);
    const before = this.kanbanIds();
    this.applyPatch(patch, true);
    // Laying out a board without kanban nodes changes nothing; it would only walk every node to find that out.
    if (hooks && before && before.every((id) => this.index.indexOf(id) >= 0) && this.kanbanIds()!.length > 0) hooks.relayoutAll(this);
    this.redoStack.push(patch);
  }

  /** Closes an open step first, as undo does: a redo pressed mid-drag never joins the drag's step. */
  redo(): void {
    this.finalizeCapture();
    const patch = this.redoStack.pop();
    if (!patch) return;
    const hooks = kanbanHooks();
    hooks?.cancelAnimations(this);
    this.applyPatch(patch, false);
    if (hooks && this.kanbanIds()!.length > 0) hooks.relayoutAll(this);
    this.undoStack.push(patch);
  }

  snapshotUndoState(): UndoState {
    return { undo: [...this.undoStack], redo: [...this.redoStack] };
  }

  restoreUndoState(state: UndoState): void {
    this.undoStack = [...state.undo];
    this.redoStack = [...state.redo];
    this.advanceScene([], false, false, false);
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
    this.setSelection(this.scene.nodes.map((n) => n.id));
  }

  // ---- loading ----

  /**
   * Takes a scene and its metadata as the new document, after migrating colour slots,
   * renumbering the stacking bands and laying out kanban boards in place on the given scene.
   */
  load(scene: Scene, meta: BoardMeta, options: LoadOptions = {}): void {
    if (!options.prepared) prepareLoadedScene(scene);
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
    this.advanceScene(null, true);
    this._viewportRev++;
    this._uiRev++;
    this.emit();
  }

  /** The nodes the next change adds appear at once, without their entry animation (ink cut into pieces). */
  skipNodeEnter(): void {
    this.suppressNodeEnter = true;
  }

  consumeSuppressNodeEnter(): boolean {
    const v = this.suppressNodeEnter;
    this.suppressNodeEnter = false;
    return v;
  }
}
