// What an export writes: one task per frame (the frame and everything inside it) or one for the selection.

import type { BoardNode, Scene } from "../../board/types";
import { cleanFileName } from "./names";

export type ExportScope = "selection" | "selected-frames" | "all-frames";

export interface ExportTask {
  id: string;
  name: string;
  /** The frame first, then its descendants; or the selected ids. */
  nodeIds: string[];
}

function selectionTask(byId: ReadonlyMap<string, BoardNode>, selection: readonly string[]): ExportTask[] {
  const ids = selection.filter((id) => byId.has(id));
  return ids.length ? [{ id: "selection", name: "Selection", nodeIds: ids }] : [];
}

/** The first frame met going up through `parentId` from the node itself; a cycle ends the walk. */
function enclosingFrame(byId: ReadonlyMap<string, BoardNode>, id: string): BoardNode | null {
  const seen = new Set<string>();
  for (let node = byId.get(id); node && !seen.has(node.id); node = node.parentId ? byId.get(node.parentId) : undefined) {
    if (node.type === "frame") return node;
    seen.add(node.id);
  }
  return null;
}

function descendants(scene: Scene, rootId: string): string[] {
  const children = new Map<string, string[]>();
  for (const n of scene.nodes) {
    if (!n.parentId) continue;
    const list = children.get(n.parentId);
    if (list) list.push(n.id);
    else children.set(n.parentId, [n.id]);
  }
  const out: string[] = [];
  const seen = new Set([rootId]);
  const queue = [rootId];
  while (queue.length) {
    for (const child of children.get(queue.shift()!) ?? []) {
      if (seen.has(child)) continue;
      seen.add(child);
      out.push(child);
      queue.push(child);
    }
  }
  return out;
}

export function exportTasks(scene: Scene, selection: readonly string[], scope: ExportScope): { scope: ExportScope; tasks: ExportTask[] } {
  const byId = new Map(scene.nodes.map((n) => [n.id, n]));
  if (scope === "selection") return { scope, tasks: selectionTask(byId, selection) };
  let frames: BoardNode[];
  if (scope === "all-frames") frames = scene.nodes.filter((n) => n.type === "frame");
  else {
    const found = new Map<string, BoardNode>();
    for (const id of selection) {
      const frame = enclosingFrame(byId, id);
      if (frame && !found.has(frame.id)) found.set(frame.id, frame);
    }
    frames = [...found.values()];
  }
  const tasks = frames.map((frame, i) => ({
    id: frame.id,
    name: cleanFileName(frame.props.title) || `Frame${i + 1}`,
    nodeIds: [frame.id, ...descendants(scene, frame.id)],
  }));
  return { scope, tasks: tasks.length ? tasks : selectionTask(byId, selection) };
}
