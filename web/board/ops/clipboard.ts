// The editor's own clipboard of copied nodes, and the selection in the forms that copying, exporting and
// packing need. Independent of the system clipboard.

import type { EditorPort } from "../editor/port";
import { deepCopy } from "../editor/recorder";
import { finiteOr, worldBounds } from "../geometry";
import { GROUP_ID_PREFIX, newNodeId } from "../ids";
import { nodeAssetIds } from "../kinds/registry";
import { lastSegment } from "../kinds/paths";
import { pathCandidates } from "../links";
import type { BoardNode, Point, Scene } from "../types";
import { renumberZBands, zBandOf, zIndexFor, Z_BAND_SIZE } from "../zbands";
import { connectorBounds } from "./connectorEnds";
import { deleteSelection, expandSelectionToGroups } from "./selection";

export type ClipboardEditor = EditorPort & { clipboard: BoardNode[] };

const str = (v: unknown): string | null => (typeof v === "string" && v !== "" ? v : null);

/** The ids, plus every frame descendant and every kanban list and card inside them. */
function withContents(nodes: readonly BoardNode[], ids: Iterable<string>): Set<string> {
  const out = new Set(ids);
  const up = (n: BoardNode): string[] => [str(n.parentId), n.type === "kanbanGroup" || n.type === "kanbanCard" ? str(n.props.parentId) : null].filter((x): x is string => !!x);
  // Passes until nothing joins: a child may come before its parent in scene order.
  for (let grew = true; grew; ) {
    grew = false;
    for (const n of nodes) if (!out.has(n.id) && up(n).some((p) => out.has(p))) (out.add(n.id), (grew = true));
  }
  return out;
}

export function copySelection(editor: ClipboardEditor): void {
  const ids = withContents(editor.getScene().nodes, expandSelectionToGroups(editor, editor.getSelection()));
  editor.clipboard = editor.getScene().nodes.filter((n) => ids.has(n.id)).map((n) => deepCopy(n));
}

export function cutSelection(editor: ClipboardEditor): void {
  copySelection(editor);
  deleteSelection(editor);
}

/** Shifts a copy in place: a connector by its ends and bend points, with its box refitted. */
function shiftCopy(n: BoardNode, dx: number, dy: number): void {
  if (n.type !== "connector") {
    n.x = finiteOr(n.x) + dx;
    n.y = finiteOr(n.y) + dy;
    return;
  }
  for (const e of ["start", "end"] as const) {
    n.props[`${e}X`] = finiteOr(n.props[`${e}X`]) + dx;
    n.props[`${e}Y`] = finiteOr(n.props[`${e}Y`]) + dy;
  }
  const wps = n.props.waypoints;
  if (Array.isArray(wps)) n.props.waypoints = (wps as Point[]).map((w) => ({ ...w, x: finiteOr(w?.x) + dx, y: finiteOr(w?.y) + dy }));
  connectorBounds(n);
}

const mapList = (v: unknown, ids: Map<string, string>) =>
  Array.isArray(v) ? v.map((x) => ids.get(String(x))).filter((x): x is string => !!x) : v;

/** Pastes the clipboard shifted by (dx, dy) as one step; answers the new ids. */
export function pasteClipboard(editor: ClipboardEditor, dx = 24, dy = 24): string[] {
  const clip = editor.clipboard;
  if (!clip.length) return [];
  const ids = new Map(clip.map((n) => [n.id, newNodeId(n.type === "connector" ? "conn" : n.type)]));
  // Copies form groups of their own: joining the originals' group would move and select them together.
  const groups = new Map<string, string>();
  const copies = clip.map((src) => {
    const n = deepCopy(src);
    n.id = ids.get(src.id)!;
    if (n.type === "sticky" || n.type === "text") {
      delete n.props.aiRole;
      delete n.props.aiMeta;
    }
    // Above every node of its band until the bands are renumbered.
    n.zIndex = zIndexFor(zBandOf(n.type), Z_BAND_SIZE - 1);
    if (n.parentId != null) n.parentId = ids.get(n.parentId) ?? null;
    const g = str(n.groupId);
    if (g) {
      if (!groups.has(g)) groups.set(g, newNodeId(GROUP_ID_PREFIX));
      n.groupId = groups.get(g)!;
    }
    if (n.type === "kanbanBoard") n.props.groupIds = mapList(n.props.groupIds, ids);
    if (n.type === "kanbanGroup") n.props.cardIds = mapList(n.props.cardIds, ids);
    if ((n.type === "kanbanGroup" || n.type === "kanbanCard") && "parentId" in n.props) {
      const p = ids.get(String(n.props.parentId));
      if (p) n.props.parentId = p;
      else delete n.props.parentId;
    }
    if (n.type === "connector") {
      // Free at both ends: the nodes it was attached to are the originals, not these copies.
      n.props.startId = null;
      n.props.endId = null;
    }
    shiftCopy(n, dx, dy);
    return n;
  });
  editor.commit((draft, tools) => {
    for (const n of copies) tools.insert(n);
    renumberZBands(draft);
  });
  const out = copies.map((n) => n.id);
  editor.setSelection(out);
  return out;
}

/** Pastes so that the clipboard's top-left corner lands on (x, y). */
export function pasteClipboardAt(editor: ClipboardEditor, x: number, y: number): string[] {
  const b = worldBounds(editor.clipboard);
  return b ? pasteClipboard(editor, x - b.minX, y - b.minY) : pasteClipboard(editor);
}

export function duplicateSelection(editor: ClipboardEditor, dx = 24, dy = 24): string[] {
  copySelection(editor);
  return pasteClipboard(editor, dx, dy);
}

// ---- the selection as text and as a scene ----

function selected(editor: EditorPort): BoardNode[] {
  return expandSelectionToGroups(editor, editor.getSelection())
    .map((id) => editor.getNode(id))
    .filter((n): n is BoardNode => !!n);
}

export function selectionPlainText(editor: EditorPort): string {
  const text = (n: BoardNode): string => {
    const s = (v: unknown) => (typeof v === "string" ? v : "");
    if (n.type === "text" || n.type === "sticky" || n.type === "shape") return s(n.props.text).trimEnd();
    if (n.type === "frame") return s(n.props.title).trimEnd();
    if (n.type === "connector") return s(n.props.label).trim();
    return "";
  };
  return selected(editor).map(text).filter(Boolean).join("\n\n");
}

export function selectionIncludesImage(editor: EditorPort): boolean {
  return editor.getSelection().some((id) => editor.getNode(id)?.type === "image");
}

export function loneTextBoxClipboardText(editor: EditorPort): string | null {
  const sel = editor.getSelection();
  const n = sel.length === 1 ? editor.getNode(sel[0]) : undefined;
  if (!n || n.type !== "text") return null;
  return typeof n.props.text === "string" ? n.props.text : "";
}

export function selectionIdsWithAttachedConnectors(editor: EditorPort, ids?: readonly string[]): string[] {
  const out = new Set(expandSelectionToGroups(editor, ids ?? editor.getSelection()));
  for (const n of editor.getScene().nodes) {
    if (n.type !== "connector") continue;
    if ([n.props.startId, n.props.endId].some((e) => out.has(str(e) ?? ""))) out.add(n.id);
  }
  return [...out];
}

export function exportSelectionScene(editor: EditorPort, ids?: readonly string[]): Scene {
  const keep = new Set(selectionIdsWithAttachedConnectors(editor, ids));
  return { version: 1, nodes: editor.getScene().nodes.filter((n) => keep.has(n.id)).map((n) => deepCopy(n)) };
}

export function selectionAssetIds(editor: EditorPort, ids?: readonly string[]): string[] {
  return [...new Set(exportSelectionScene(editor, ids).nodes.flatMap((n) => nodeAssetIds(n)))];
}

/** The scene shifted so that its world bounds start at (margin, margin). */
export function translateSceneToOrigin(scene: Scene, margin = 48): Scene {
  const b = worldBounds(scene.nodes);
  if (!b || (b.minX === margin && b.minY === margin)) return scene;
  const dx = margin - b.minX;
  const dy = margin - b.minY;
  const nodes = scene.nodes.map((src) => {
    const n = deepCopy(src);
    shiftCopy(n, dx, dy);
    return n;
  });
  return { ...scene, nodes };
}

/** Replaces the selection by a link to the board file it was packed into, as one step; answers the new id. */
export function replaceSelectionWithNestedBoard(
  editor: EditorPort,
  path: string,
  title?: string,
  opts: { thumbAssetId?: string } = {},
): string | null {
  const ids = selectionIdsWithAttachedConnectors(editor);
  const nodes = ids.map((id) => editor.getNode(id)).filter((n): n is BoardNode => !!n);
  const b = worldBounds(nodes);
  if (!nodes.length || nodes.some((n) => n.locked) || !b) return null;
  const id = newNodeId("board");
  const props: Record<string, unknown> = { path, paths: pathCandidates(path), name: title || lastSegment(path).replace(/\.nook$/i, "") || "Pack" };
  if (opts.thumbAssetId) props.thumbAssetId = opts.thumbAssetId;
  editor.commit((draft, tools) => {
    tools.remove(ids);
    tools.insert({ id, type: "nestedBoard", x: b.minX, y: b.minY, width: 300, height: 80, rotation: 0, zIndex: zIndexFor("node", draft.nodes.length), props } as BoardNode);
  });
  editor.setSelection([id]);
  return id;
}
