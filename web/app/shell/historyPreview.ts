// Looking at an older version of the board without losing the current one. While a version is previewed the
// editor holds that version's scene, and the stash is the only copy of the board as it was: every way out of
// the preview either puts the stash back or, for "edit from here", deliberately keeps the older scene.

import type { BoardEditor, BoardMeta, Scene } from "../../board";
import type { HistoryBundle } from "../../board/historyBundle";

export { historySnapshotScene } from "../../board/historyBundle";

type UndoState = ReturnType<BoardEditor["snapshotUndoState"]>;

interface Stash {
  scene: Scene;
  meta: BoardMeta;
  undo: UndoState;
  /** The editor's load count once the preview's scene was in: another board loaded since means the stash is not its own. */
  loadSerial: number;
}

export interface HistoryPreviewState {
  previewSeq: number | null;
}

export class HistoryPreview {
  private stash: Stash | null = null;
  private state: HistoryPreviewState = { previewSeq: null };
  private listeners = new Set<() => void>();

  constructor(private readonly editor: BoardEditor) {}

  getState = (): HistoryPreviewState => this.state;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  get previewing(): boolean {
    return this.state.previewSeq !== null;
  }

  private set(previewSeq: number | null): void {
    if (this.state.previewSeq === previewSeq) return;
    this.state = { previewSeq };
    for (const l of [...this.listeners]) l();
  }

  /** Shows the version; the first preview of a series keeps the board as it was, later ones keep that stash. */
  preview(seq: number, scene: Scene | null | undefined): void {
    if (!scene) return;
    const { editor } = this;
    const live = this.ownStash();
    if (!live) this.stash = { scene: editor.getScene(), meta: editor.getMeta(), undo: editor.snapshotUndoState(), loadSerial: -1 };
    editor.load(scene, editor.getMeta());
    this.stash!.loadSerial = editor.loadSerial;
    this.set(seq);
  }

  /** Back to the board as it was before the preview, with its undo history. */
  latest(): void {
    const stash = this.ownStash();
    this.stash = null;
    if (stash) {
      this.editor.load(stash.scene, stash.meta);
      this.editor.restoreUndoState(stash.undo);
    }
    this.set(null);
  }

  /** Keeps the previewed scene as the board's content; the next "latest" has nothing to restore. */
  editFrom(): void {
    this.stash = null;
    this.set(null);
  }

  /** Called after a version was deleted: leaving its preview when it is the one shown. */
  deleted(seq: number): void {
    if (this.state.previewSeq === seq) this.latest();
  }

  /**
   * The stash, when it still belongs to the board in the editor. A board loaded by other means meanwhile owns
   * the editor now; putting the stash into it would write one board's content into another.
   */
  private ownStash(): Stash | null {
    const stash = this.stash;
    if (!stash) return null;
    if (stash.loadSerial !== this.editor.loadSerial) {
      this.stash = null;
      this.set(null);
      return null;
    }
    return stash;
  }
}

export interface HistoryAssetRow {
  id: string;
  ext: string;
  bytes: number;
  refs: number[];
}

/** What the history bar lists: the space the versions take and one row per stored asset blob. */
export function historyBarData(bundle: HistoryBundle | null | undefined): {
  snapshots: { seq: number; createdAt: string; basedOn: number | null }[];
  usage: { count: number; bytes: number };
  assets: HistoryAssetRow[];
} {
  if (!bundle) return { snapshots: [], usage: { count: 0, bytes: 0 }, assets: [] };
  const snapshots = bundle.index.snapshots;
  let bytes = 0;
  for (const b of bundle.scenes.values()) bytes += b.length;
  for (const b of bundle.blobs.values()) bytes += b.length;
  const assets = [...bundle.blobs].map(([key, blob]) => {
    let first: { id: string; ext: string } | null = null;
    const refs: number[] = [];
    for (const s of snapshots) {
      for (const r of s.assetRefs) {
        if (r.sha + r.ext !== key) continue;
        first ??= { id: r.id, ext: r.ext };
        if (!refs.includes(s.seq)) refs.push(s.seq);
      }
    }
    return { id: first?.id ?? key.slice(0, 8), ext: first?.ext ?? "", bytes: blob.length, refs: refs.sort((a, b) => a - b) };
  });
  return {
    snapshots: snapshots.map((s) => ({ seq: s.seq, createdAt: s.createdAt, basedOn: s.basedOn })),
    usage: { count: snapshots.length, bytes },
    assets,
  };
}

/** "1.0 MB" from 1,048,576 bytes up, else the plain count of bytes. */
export function formatCleanupBytes(bytes: number): string {
  return bytes >= 1_048_576 ? `${(bytes / 1_048_576).toFixed(1)} MB` : `${bytes} B`;
}
