// Starred places on the board. Markers live in the metadata: changing them takes no undo step but counts
// as a change of the document, so the dirty check sees it.

import type { EditorPort } from "../editor/port";
import { worldBounds } from "../geometry";
import { MARKER_ID_PREFIX, newNodeId } from "../ids";
import type { Marker } from "../types";
import { expandSelectionToGroups } from "./selection";

type MarkerEditor = Pick<EditorPort, "getMeta" | "setMeta" | "getScene" | "getNode" | "getSelection">;

export function getMarkers(editor: Pick<EditorPort, "getMeta">): Marker[] {
  const list = editor.getMeta().markers;
  return Array.isArray(list) ? list.map((m) => ({ ...m })) : [];
}

export interface NewMarker {
  id?: string;
  label: string;
  x: number;
  y: number;
  nodeId?: string;
  groupId?: string;
}

export function addMarker(editor: MarkerEditor, m: NewMarker): string {
  const id = m.id ?? newNodeId(MARKER_ID_PREFIX);
  const marker: Marker = { id, label: m.label, x: m.x, y: m.y };
  if (m.nodeId) marker.nodeId = m.nodeId;
  if (m.groupId) marker.groupId = m.groupId;
  editor.setMeta({ markers: [...getMarkers(editor), marker] });
  return id;
}

interface SelectionMark {
  centre: { x: number; y: number };
  nodeId?: string;
  groupId?: string;
  type: string;
  count: number;
  found: Marker | null;
}

function selectionMark(editor: MarkerEditor): SelectionMark | null {
  const nodes = expandSelectionToGroups(editor, editor.getSelection()).map((id) => editor.getNode(id)!);
  const b = worldBounds(nodes);
  if (!b) return null;
  const centre = { x: (b.minX + b.maxX) / 2, y: (b.minY + b.maxY) / 2 };
  const groupIds = new Set(nodes.map((n) => n.groupId ?? ""));
  const groupId = nodes.length > 1 && groupIds.size === 1 && nodes[0].groupId ? nodes[0].groupId : undefined;
  const nodeId = nodes.length === 1 ? nodes[0].id : undefined;
  const markers = getMarkers(editor);
  const found = nodeId
    ? markers.find((m) => m.nodeId === nodeId)
    : groupId
      ? markers.find((m) => m.groupId === groupId)
      : markers.find((m) => !m.nodeId && !m.groupId && Math.abs(m.x - centre.x) <= 0.5 && Math.abs(m.y - centre.y) <= 0.5);
  return { centre, nodeId, groupId, type: nodes[0].type, count: nodes.length, found: found ?? null };
}

/** The marker of the selection: its node's, its group's, or an unattached one at its centre. */
export function getSelectionMarker(editor: MarkerEditor): Marker | null {
  return selectionMark(editor)?.found ?? null;
}

export function toggleSelectionMarker(editor: MarkerEditor, label?: string): { starred: boolean; id?: string } {
  const mark = selectionMark(editor);
  if (!mark) return { starred: false };
  if (mark.found) {
    const id = mark.found.id;
    editor.setMeta({ markers: getMarkers(editor).filter((m) => m.id !== id) });
    return { starred: false, id };
  }
  const id = addMarker(editor, {
    label: label ?? (mark.count === 1 ? mark.type : "Group"),
    x: mark.centre.x,
    y: mark.centre.y,
    nodeId: mark.nodeId,
    groupId: mark.groupId,
  });
  return { starred: true, id };
}
