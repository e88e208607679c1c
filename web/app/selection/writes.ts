// How the selection toolbar's controls change nodes. Every control goes through here, so all of them agree on
// three rules: a locked node is never changed, a change of several nodes is one undo step, and a slider drag
// (one gesture) is one undo step however many values it passes through.

import type { BoardEditor, Gesture } from "../../board/editor/BoardEditor";
import type { EditorPort } from "../../board/editor/port";
import { updateNodeProps } from "../../board/ops/selection";
import type { BoardNode } from "../../board/types";

export type Props = Record<string, unknown>;

/** A slider's drag as one undo step: `begin` on the press, `end` on the release; values in between are live. */
export interface SliderGesture {
  begin(): void;
  end(): void;
  /** True between `begin` and `end` while the gesture still owns the open undo step. */
  live(): boolean;
}

/** A gesture over the editor's own step; `end` commits whatever the drag changed as one step. */
export function sliderGesture(editor: Pick<BoardEditor, "beginGesture">): SliderGesture {
  let gesture: Gesture | null = null;
  return {
    begin() {
      gesture?.commit();
      gesture = editor.beginGesture("slider");
    },
    end() {
      const g = gesture;
      gesture = null;
      g?.commit();
    },
    live: () => gesture?.active === true,
  };
}

/** The nodes of `ids` that exist and are not locked, in the order given. */
export function unlockedNodes(editor: Pick<EditorPort, "getNode">, ids: readonly string[]): BoardNode[] {
  const out: BoardNode[] = [];
  for (const id of ids) {
    const n = editor.getNode(id);
    if (n && !n.locked) out.push(n);
  }
  return out;
}

/**
 * Runs `fn` once per unlocked node of `ids`. Live (inside a slider drag) the writes join the drag's step;
 * otherwise several nodes are wrapped in one transaction. `fn` writes through the board operations with the
 * given `live` flag.
 */
export function eachUnlocked(
  editor: EditorPort,
  ids: readonly string[],
  fn: (node: BoardNode, live: boolean) => void,
  live = false,
): void {
  const nodes = unlockedNodes(editor, ids);
  if (!nodes.length) return;
  const run = () => {
    for (const n of nodes) {
      // Earlier writes of the same step may have changed it (a type switch, a resize).
      const fresh = editor.getNode(n.id);
      if (fresh) fn(fresh, live);
    }
  };
  if (live || nodes.length === 1) run();
  else editor.transact(run);
}

/** Writes props (a record, or one per node; null skips the node) to the unlocked nodes of `ids`. */
export function writeProps(editor: EditorPort, ids: readonly string[], partial: Props | ((node: BoardNode) => Props | null), live = false): void {
  eachUnlocked(
    editor,
    ids,
    (n, isLive) => {
      const p = typeof partial === "function" ? partial(n) : partial;
      if (p) updateNodeProps(editor, n.id, p, { live: isLive });
    },
    live,
  );
}

/**
 * A colour and its palette slot as props. The board draws a slot's colour before the plain one, so a colour
 * without a slot (the custom input) must clear the stored slot or the choice would not show.
 */
export function colorProps(colorKey: string, slotKey: string, color: string, slot?: string | null): Props {
  return { [colorKey]: color, [slotKey]: slot || undefined };
}

export function str(v: unknown): string | undefined {
  return typeof v === "string" && v !== "" ? v : undefined;
}

export function num(v: unknown): number | undefined {
  return typeof v === "number" && Number.isFinite(v) ? v : undefined;
}

/** The value every node shares, else the first node's, and whether they differ. */
export function common<T>(nodes: readonly BoardNode[], read: (n: BoardNode) => T): { value: T; mixed: boolean } | null {
  if (!nodes.length) return null;
  const value = read(nodes[0]);
  return { value, mixed: nodes.some((n) => read(n) !== value) };
}

const COLOR = /^#[0-9a-fA-F]{6}$/;

export function isColor(v: unknown): v is string {
  return typeof v === "string" && COLOR.test(v);
}

/** One prop key set on a single node, skipped when it is locked. */
export function setProp(editor: EditorPort, id: string, key: string, value: unknown, live = false): void {
  const n = editor.getNode(id);
  if (n && !n.locked) updateNodeProps(editor, id, { [key]: value }, { live });
}
