import type { BoardMeta, BoardNode, Scene } from "../types";
import type { DraftTools } from "./recorder";

/**
 * A scene change. `draft` reads like the scene and writes straight through to it while the
 * recorder notes what changes. Find nodes with `tools.node(id)` (O(1)) rather than scanning
 * `draft.nodes`, which wraps every node it passes. Draft objects are proxies: copy them with
 * `deepCopy`, not `structuredClone` (which refuses proxies), and never keep them past the call.
 * A mutator that throws changes nothing: what it wrote is put back before the error goes on.
 */
export type Mutator = (draft: Scene, tools: DraftTools) => void;

export interface CommitOptions {
  recordHistory?: boolean;
  label?: string;
  ids?: readonly string[];
}

/**
 * What the node operations (`board/ops/`) need of the editor. They take this rather than the
 * editor class, so the editor knows nothing of them and tests can hand in the real editor.
 */
export interface EditorPort {
  commit(mutator: Mutator, rec?: boolean | CommitOptions): void;
  /** Runs `fn` as one undo step with one notification at its end. */
  transact<T>(fn: () => T): T;
  getScene(): Scene;
  getNode(id: string): BoardNode | undefined;
  getSelection(): string[];
  setSelection(ids: Iterable<string>): void;
  /** Runs `fn` with the notifications it causes held back and sent once at its end. */
  batch<T>(fn: () => T): T;
  getMeta(): BoardMeta;
  setMeta(partial: Partial<BoardMeta>): void;
  /** The nodes the next change adds appear at once, without their entry animation. */
  skipNodeEnter(): void;
}
