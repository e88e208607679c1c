/**
 * Tools over the open board for agents: read it at several levels of detail, change it through the editor,
 * check assertions, picture it and save it. Each tool is guarded by a capability and answers a result record
 * instead of throwing.
 */

import type { BoardEditor } from "../board";
import { addConnector } from "../board/ops/connectors";
import { autoAnchors } from "../board/ops/connectorEnds";
import { addFrame, addShape, addSticky, addText } from "../board/ops/create";
import {
  deleteSelection,
  groupSelection,
  moveNodes,
  setNodeBounds,
  ungroupSelection,
  updateNodeProps,
} from "../board/ops/selection";
import { sceneContentHash } from "../board/package";
import type { BoardNode, Viewport } from "../board/types";

export type Capability = "read" | "edit" | "persist";
export type ToolErrorCode =
  | "ASSERT_FAILED"
  | "CAPABILITY_DENIED"
  | "CONFIRM_REQUIRED"
  | "INTERNAL"
  | "INVALID_ARGS"
  | "IO_ERROR"
  | "NOT_FOUND"
  | "UNSUPPORTED";

export type AgentToolResult =
  | { ok: true; data: unknown; changedIds?: string[]; revision: number }
  | { ok: false; error: { code: ToolErrorCode; message: string; details?: unknown }; revision: number };

export interface ScreenshotRequest {
  mode: string;
  maxEdge?: number;
  bounds?: Rect;
}
export interface Screenshot {
  mimeType: string;
  bytes: Uint8Array;
  width: number;
  height: number;
}

export interface AgentToolHostOptions {
  capabilities?: Capability[];
  dangerDeleteThreshold?: number;
  confirm?: (action: string, details: unknown) => Promise<boolean>;
  getScreenshot?: (req: ScreenshotRequest) => Promise<Screenshot | null>;
  saveDocument?: (editor: BoardEditor) => Promise<{ path?: string } | void>;
  boardPath?: string | null;
}

export interface AgentToolHost {
  call(name: string, args?: Record<string, unknown>): Promise<AgentToolResult>;
  onRevision(listener: (revision: number) => void): () => void;
  getRevision(): number;
  dispose(): void;
}

interface Rect {
  x: number;
  y: number;
  width: number;
  height: number;
}

interface ToolSpec {
  name: string;
  capability: Capability;
  summary: string;
  input: Record<string, string>;
}

const tool = (name: string, capability: Capability, summary: string, input: Record<string, string> = {}): ToolSpec => ({
  name,
  capability,
  summary,
  input,
});

export const AGENT_TOOL_CATALOG: readonly ToolSpec[] = [
  tool("get_scene_summary", "read", "L0 board overview (counts, viewport, markers)."),
  tool("list_nodes", "read", "L1 paginated node cards with text previews.", { offset: "number?", limit: "number?", preferViewport: "boolean?" }),
  tool("get_node", "read", "L2 full node props by id.", { id: "string" }),
  tool("get_selection", "read", "Current selection ids and brief cards."),
  tool("get_viewport", "read", "Current viewport x/y/zoom."),
  tool("list_markers", "read", "Doc markers for quick jump."),
  tool("find_nodes", "read", "Filter nodes by type/text/bounds/frame/connectivity.", {
    type: "NodeType|NodeType[]?",
    textContains: "string?",
    bounds: "{x,y,width,height}?",
    insideFrameId: "string?",
    connectedTo: "string?",
    limit: "number?",
    offset: "number?",
    preferViewport: "boolean?",
  }),
  tool("add_node", "edit", "Create sticky|shape|text|frame|connector.", { input: "AddNodeInput" }),
  tool("update_props", "edit", "Patch node.props fields.", { id: "string", props: "object", confirm: "boolean?" }),
  tool("move_nodes", "edit", "Translate nodes by dx/dy.", { ids: "string[]", dx: "number", dy: "number" }),
  tool("resize_node", "edit", "Set node AABB.", { id: "string", x: "number", y: "number", width: "number", height: "number" }),
  tool("set_selection", "edit", "Replace selection.", { ids: "string[]" }),
  tool("delete_nodes", "edit", "Select then delete; large deletes need confirm.", { ids: "string[]", confirm: "boolean?" }),
  tool("group_selection", "edit", "Group current selection."),
  tool("ungroup_selection", "edit", "Ungroup current selection."),
  tool("connect", "edit", "Add connector between two nodes (centers).", { startId: "string", endId: "string", label: "string?" }),
  tool("set_viewport", "edit", "Set camera viewport.", { viewport: "{x,y,zoom}" }),
  tool("undo", "edit", "Undo last scene mutation."),
  tool("redo", "edit", "Redo scene mutation."),
  tool("apply_ops", "edit", "Batch ops in one undo step; dry_run supported.", { ops: "AgentOp[]", dryRun: "boolean?", confirm: "boolean?" }),
  tool("verify", "read", "Run assert specs; fails with ASSERT_FAILED.", { asserts: "AssertSpec[]" }),
  tool("get_revision", "read", "Monotonic revision + optional contentHash."),
  tool("take_screenshot", "read", "L3 PNG via injected getScreenshot (base64).", { mode: "viewport|selection|bounds", maxEdge: "number?", bounds: "{x,y,width,height}?" }),
  tool("save_document", "persist", "Persist board via saveDocument hook.", { confirm: "boolean?" }),
];

// ---- node facts --------------------------------------------------------------------------------------------------

export function nodeText(n: BoardNode): string {
  const p = n.props as Record<string, unknown>;
  const pick = (key: string) => (typeof p[key] === "string" ? (p[key] as string) : "");
  switch (n.type) {
    case "sticky":
    case "text":
    case "shape":
      return pick("text");
    case "frame":
      return pick("title");
    case "connector":
      return pick("label");
    case "fileLink":
    case "nestedBoard":
      return pick("name");
    case "image":
      return pick("assetId");
    default:
      return "";
  }
}

function preview(text: string, limit: number): string {
  const flat = text.replace(/\s+/g, " ").trim();
  return flat.length > limit ? `${flat.slice(0, limit - 1)}…` : flat;
}

/** Touching edges do not count. */
export const overlaps = (a: Rect, b: Rect) => a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;

function centre(n: Rect): { x: number; y: number } {
  return { x: n.x + n.width / 2, y: n.y + n.height / 2 };
}

function boxOf(nodes: readonly BoardNode[]): Rect | null {
  const solid = nodes.filter((n) => n.type !== "connector");
  if (!solid.length) return null;
  const x0 = Math.min(...solid.map((n) => n.x));
  const y0 = Math.min(...solid.map((n) => n.y));
  const x1 = Math.max(...solid.map((n) => n.x + n.width));
  const y1 = Math.max(...solid.map((n) => n.y + n.height));
  return { x: x0, y: y0, width: x1 - x0, height: y1 - y0 };
}

function spatialHint(n: BoardNode, box: Rect | null): string | undefined {
  if (!box) return undefined;
  const c = centre(n);
  const bc = centre(box);
  const h = c.x < bc.x - 0.15 * box.width ? "left" : c.x > bc.x + 0.15 * box.width ? "right" : "center";
  const v = c.y < bc.y - 0.15 * box.height ? "top" : c.y > bc.y + 0.15 * box.height ? "bottom" : "middle";
  return `${v}-${h}`;
}

function card(n: BoardNode, box: Rect | null) {
  return {
    id: n.id,
    type: n.type,
    x: n.x,
    y: n.y,
    width: n.width,
    height: n.height,
    rotation: n.rotation,
    zIndex: n.zIndex,
    locked: !!n.locked,
    groupId: n.groupId ?? null,
    textPreview: preview(nodeText(n), 80),
    spatialHint: spatialHint(n, box),
  };
}

function visibleArea(v: Viewport): Rect {
  const zoom = v.zoom || 1;
  return { x: -v.x / zoom, y: -v.y / zoom, width: 1280 / zoom, height: 720 / zoom };
}

function ends(n: BoardNode): { startId: unknown; endId: unknown } {
  const p = n.props as Record<string, unknown>;
  return { startId: p.startId, endId: p.endId };
}

function neighbours(nodes: readonly BoardNode[], id: string): string[] {
  const out = new Set<string>();
  for (const n of nodes) {
    if (n.type !== "connector") continue;
    const { startId, endId } = ends(n);
    if (startId === id && typeof endId === "string" && endId) out.add(endId);
    if (endId === id && typeof startId === "string" && startId) out.add(startId);
  }
  return [...out];
}

function page(total: number, offsetArg: unknown, limitArg: unknown) {
  const offset = Math.max(0, typeof offsetArg === "number" && Number.isFinite(offsetArg) ? Math.floor(offsetArg) : 0);
  const limit = Math.min(200, Math.max(1, typeof limitArg === "number" && Number.isFinite(limitArg) ? Math.floor(limitArg) : 50));
  return { offset, limit, nextOffset: offset + limit < total ? offset + limit : null };
}

function viewportFirst(nodes: BoardNode[], v: Viewport): BoardNode[] {
  const area = visibleArea(v);
  return [...nodes.filter((n) => overlaps(n, area)), ...nodes.filter((n) => !overlaps(n, area))];
}

const isRect = (r: unknown): r is Rect =>
  !!r && typeof r === "object" && ["x", "y", "width", "height"].every((k) => typeof (r as Record<string, unknown>)[k] === "number");

const strings = (v: unknown): string[] => (Array.isArray(v) ? v.filter((x): x is string => typeof x === "string") : []);

function base64(bytes: Uint8Array): string {
  let bin = "";
  for (let i = 0; i < bytes.length; i += 0x8000) bin += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(bin);
}

// ---- the host ----------------------------------------------------------------------------------------------------

class ToolFailure extends Error {
  constructor(
    readonly code: ToolErrorCode,
    message: string,
    readonly details?: unknown,
  ) {
    super(message);
  }
}

interface Outcome {
  data: unknown;
  changedIds?: string[];
}

export function createAgentToolHost(editor: BoardEditor, options: AgentToolHostOptions = {}): AgentToolHost {
  let revision = 0;
  const caps = new Set<Capability>(options.capabilities?.length ? options.capabilities : ["read"]);
  const threshold = options.dangerDeleteThreshold ?? 10;
  let boardPath = options.boardPath ?? null;
  const listeners = new Set<(r: number) => void>();
  const unsubscribe = editor.subscribe(() => {
    revision++;
    for (const l of [...listeners]) l(revision);
  });

  const granted = (need: Capability) =>
    need === "read" || (need === "edit" ? caps.has("edit") || caps.has("persist") : caps.has("persist"));

  const nodes = () => editor.getScene().nodes;
  const sortedByZ = () => [...nodes()].sort((a, b) => a.zIndex - b.zIndex);

  async function confirmed(action: string, details: unknown, flag: unknown): Promise<void> {
    if (flag === true) return;
    if (options.confirm && (await options.confirm(action, details))) return;
    throw new ToolFailure("CONFIRM_REQUIRED", `Confirm required: ${action}`, { action, details });
  }

  const need = (n: BoardNode | undefined, id: unknown): BoardNode => {
    if (!n) throw new ToolFailure("NOT_FOUND", `Node ${String(id)} not found`);
    return n;
  };

  // The edit operations, shared by the tools and by apply_ops; `confirmedAlready` skips their own confirmations.
  async function edit(name: string, a: Record<string, unknown>, confirmedAlready: boolean): Promise<Outcome> {
    switch (name) {
      case "add_node": {
        const input = (a.input ?? {}) as Record<string, unknown>;
        const num = (k: string) => (typeof input[k] === "number" ? (input[k] as number) : 0);
        const text = typeof input.text === "string" ? input.text : "";
        let id: string;
        switch (input.type) {
          case undefined:
          case null:
          case "":
            throw new ToolFailure("INVALID_ARGS", "input.type required");
          case "sticky":
            id = addSticky(editor, num("x"), num("y"), text, typeof input.fill === "string" ? input.fill : undefined);
            break;
          case "shape":
            id = addShape(editor, num("x"), num("y"), typeof input.kind === "string" ? input.kind : "rect");
            break;
          case "text":
            id = addText(editor, num("x"), num("y"), text);
            break;
          case "frame":
            id = addFrame(editor, num("x"), num("y"));
            break;
          case "connector":
            id = addConnector(
              editor,
              num("startX"),
              num("startY"),
              num("endX"),
              num("endY"),
              typeof input.startId === "string" ? input.startId : null,
              typeof input.endId === "string" ? input.endId : null,
              typeof input.label === "string" ? { label: input.label } : {},
            );
            break;
          default:
            throw new ToolFailure("INVALID_ARGS", "unsupported node type");
        }
        return { data: { id }, changedIds: [id] };
      }
      case "update_props": {
        const id = a.id;
        const props = a.props;
        if (typeof id !== "string" || !id || !props || typeof props !== "object")
          throw new ToolFailure("INVALID_ARGS", "id and props required");
        const n = need(editor.getNode(id), id);
        const path = (props as Record<string, unknown>).path;
        if ((n.type === "fileLink" || n.type === "nestedBoard") && path !== undefined && path !== (n.props as Record<string, unknown>).path && !confirmedAlready)
          await confirmed("update_external_path", { id, path }, a.confirm);
        updateNodeProps(editor, id, props as Record<string, unknown>);
        return { data: { id }, changedIds: [id] };
      }
      case "move_nodes": {
        const ids = strings(a.ids);
        if (!ids.length) throw new ToolFailure("INVALID_ARGS", "ids required");
        moveNodes(editor, ids, Number(a.dx) || 0, Number(a.dy) || 0);
        return { data: { ids }, changedIds: ids };
      }
      case "resize_node": {
        if (typeof a.id !== "string" || !a.id) throw new ToolFailure("INVALID_ARGS", "id required");
        need(editor.getNode(a.id), a.id);
        setNodeBounds(editor, a.id, Number(a.x), Number(a.y), Number(a.width), Number(a.height));
        return { data: { id: a.id }, changedIds: [a.id] };
      }
      case "set_selection":
        editor.setSelection(strings(a.ids));
        return { data: { ids: editor.getSelection() } };
      case "delete_selection": {
        const ids = editor.getSelection();
        deleteSelection(editor);
        return { data: { deleted: ids }, changedIds: ids };
      }
      case "delete_nodes": {
        const ids = strings(a.ids);
        if (!ids.length) throw new ToolFailure("INVALID_ARGS", "ids required");
        if (ids.length >= threshold && !confirmedAlready) await confirmed("delete_many", { count: ids.length, ids }, a.confirm);
        editor.setSelection(ids);
        deleteSelection(editor);
        return { data: { deleted: ids }, changedIds: ids };
      }
      case "group_selection":
      case "ungroup_selection": {
        const ids = editor.getSelection();
        if (name === "group_selection") groupSelection(editor);
        else ungroupSelection(editor);
        return { data: { ids }, changedIds: ids };
      }
      case "connect": {
        const s = typeof a.startId === "string" ? editor.getNode(a.startId) : undefined;
        const e = typeof a.endId === "string" ? editor.getNode(a.endId) : undefined;
        if (!s || !e) throw new ToolFailure("NOT_FOUND", "startId or endId missing");
        const anchors = autoAnchors(s, e);
        const id = addConnector(
          editor,
          anchors.start.point.x,
          anchors.start.point.y,
          anchors.end.point.x,
          anchors.end.point.y,
          s.id,
          e.id,
          typeof a.label === "string" ? { label: a.label } : {},
        );
        return { data: { id }, changedIds: [id] };
      }
      case "set_viewport": {
        const v = a.viewport as Viewport | undefined;
        if (!v || typeof v !== "object") throw new ToolFailure("INVALID_ARGS", "viewport required");
        editor.setViewport(v);
        return { data: editor.getMeta().viewport };
      }
      default:
        throw new ToolFailure("UNSUPPORTED", "Unknown op");
    }
  }

  async function applyOps(a: Record<string, unknown>): Promise<AgentToolResult> {
    const ops = Array.isArray(a.ops) ? (a.ops as Record<string, unknown>[]) : [];
    if (!ops.length) throw new ToolFailure("INVALID_ARGS", "ops required");
    const deleteCount = ops.reduce((sum, op) => sum + (op?.op === "delete_nodes" ? strings(op.ids).length : 0), 0);
    if (deleteCount >= threshold) await confirmed("apply_ops_delete_many", { deleteCount, ops: ops.length }, a.confirm);
    if (a.dryRun) return { ok: true, data: { applied: 0, planned: ops, dryRun: true }, revision };
    const changed = new Set<string>();
    let applied = 0;
    let failure: ToolFailure | null = null;
    try {
      await editor.transactAsync(async () => {
        for (const op of ops) {
          const name = typeof op?.op === "string" ? op.op : "";
          try {
            const out = await edit(name, op ?? {}, true);
            for (const id of out.changedIds ?? []) changed.add(id);
            applied++;
          } catch (err) {
            if (!(err instanceof ToolFailure)) throw err;
            failure = err;
            return;
          }
        }
      });
    } catch (err) {
      throw new ToolFailure("INTERNAL", String(err));
    }
    const data = { applied, planned: ops, dryRun: false };
    if (failure) {
      const f = failure as ToolFailure;
      return {
        ok: false,
        error: { code: f.code || "INTERNAL", message: f.message || "op failed", details: f.details },
        changedIds: [...changed],
        data,
        revision,
      } as AgentToolResult;
    }
    return { ok: true, data, changedIds: [...changed], revision };
  }

  function verify(asserts: unknown): Outcome {
    if (!Array.isArray(asserts) || !asserts.length) throw new ToolFailure("INVALID_ARGS", "asserts required");
    const all = nodes();
    for (const spec of asserts as Record<string, unknown>[]) {
      const fail = (message: string, details: Record<string, unknown> = {}) => {
        throw new ToolFailure("ASSERT_FAILED", message, { assert: spec, ...details });
      };
      const id = spec?.id as string;
      const bounds = (n: number, min: unknown, max: unknown, what: string, key: string) => {
        if (typeof min === "number" && n < min) fail(`${what} ${n} < min ${min}`, key ? { [key]: n } : {});
        if (typeof max === "number" && n > max) fail(`${what} ${n} > max ${max}`, key ? { [key]: n } : {});
      };
      switch (spec?.kind) {
        case "node_exists":
          if (!editor.getNode(id)) fail(`Expected node ${id}`);
          break;
        case "node_missing":
          if (editor.getNode(id)) fail(`Expected no node ${id}`);
          break;
        case "text_contains": {
          const n = editor.getNode(id);
          if (!n) fail(`Missing node ${id}`);
          else if (!nodeText(n).includes(String(spec.text)))
            fail(`Text of ${id} missing substring`, { expected: spec.text, actual: preview(nodeText(n), 200) });
          break;
        }
        case "node_count": {
          const count = all.filter((n) => spec.type === undefined || n.type === spec.type).length;
          bounds(count, spec.min, spec.max, "Count", "count");
          break;
        }
        case "connector_ends": {
          const n = editor.getNode(id);
          if (!n || n.type !== "connector") fail(`Not a connector: ${id}`);
          else {
            const e = ends(n);
            if (spec.startId !== undefined && e.startId !== spec.startId)
              fail("startId mismatch", { actual: e.startId, expected: spec.startId });
            if (spec.endId !== undefined && e.endId !== spec.endId) fail("endId mismatch", { actual: e.endId, expected: spec.endId });
          }
          break;
        }
        case "selection_count":
          bounds(editor.getSelection().length, spec.min, spec.max, "Selection", "");
          break;
        default:
          fail("Unknown assert");
      }
    }
    return { data: { passed: asserts.length } };
  }

  async function read(name: string, a: Record<string, unknown>): Promise<Outcome> {
    const meta = editor.getMeta();
    switch (name) {
      case "get_scene_summary": {
        const typeCounts: Record<string, number> = {};
        for (const n of nodes()) typeCounts[n.type] = (typeCounts[n.type] ?? 0) + 1;
        return {
          data: {
            level: "L0",
            title: meta.title,
            boardPath,
            revision,
            nodeCount: nodes().length,
            typeCounts,
            viewport: meta.viewport,
            markerCount: meta.markers?.length ?? 0,
            selectionCount: editor.getSelection().length,
          },
        };
      }
      case "list_nodes": {
        const sorted = sortedByZ();
        const ordered = a.preferViewport ? viewportFirst(sorted, meta.viewport) : sorted;
        const p = page(ordered.length, a.offset, a.limit);
        const box = boxOf(nodes());
        return {
          data: {
            level: "L1",
            title: meta.title,
            revision,
            total: ordered.length,
            ...p,
            nodes: ordered.slice(p.offset, p.offset + p.limit).map((n) => card(n, box)),
          },
        };
      }
      case "get_node": {
        if (typeof a.id !== "string" || !a.id) throw new ToolFailure("INVALID_ARGS", "id required");
        const n = need(editor.getNode(a.id), a.id);
        return { data: { node: n, neighbors: neighbours(nodes(), n.id) } };
      }
      case "get_selection": {
        const ids = editor.getSelection();
        const box = boxOf(nodes());
        return {
          data: {
            ids,
            nodes: ids.map((id) => editor.getNode(id)).filter((n): n is BoardNode => !!n).map((n) => card(n, box)),
          },
        };
      }
      case "get_viewport":
        return { data: meta.viewport };
      case "list_markers":
        return { data: { markers: meta.markers ?? [] } };
      case "find_nodes":
        return { data: findNodes(a) };
      case "verify":
        return verify(a.asserts);
      case "get_revision": {
        let contentHash: string | undefined;
        try {
          contentHash = sceneContentHash(meta, editor.getScene());
        } catch {
          contentHash = undefined;
        }
        return { data: { revision, contentHash, boardPath } };
      }
      case "take_screenshot": {
        if (!options.getScreenshot) throw new ToolFailure("UNSUPPORTED", "Screenshot provider not injected (getScreenshot)");
        const shot = await options.getScreenshot({
          mode: typeof a.mode === "string" ? a.mode : "viewport",
          maxEdge: typeof a.maxEdge === "number" ? a.maxEdge : undefined,
          bounds: isRect(a.bounds) ? a.bounds : undefined,
        });
        if (!shot) throw new ToolFailure("UNSUPPORTED", "Screenshot returned null");
        return { data: { mimeType: shot.mimeType, base64: base64(shot.bytes), width: shot.width, height: shot.height } };
      }
      default:
        throw new ToolFailure("UNSUPPORTED", `Unknown tool: ${name}`);
    }
  }

  function findNodes(a: Record<string, unknown>) {
    const all = nodes();
    const types = a.type === undefined ? null : new Set(Array.isArray(a.type) ? a.type : [a.type]);
    const text = typeof a.textContains === "string" ? a.textContains.toLowerCase() : null;
    const bounds = isRect(a.bounds) ? a.bounds : null;
    let frame: BoardNode | null | undefined = null;
    if (typeof a.insideFrameId === "string") {
      const f = editor.getNode(a.insideFrameId);
      frame = f && f.type === "frame" ? f : undefined;
    }
    const connectedTo = typeof a.connectedTo === "string" ? a.connectedTo : null;
    const near = connectedTo ? new Set(neighbours(all, connectedTo)) : null;
    let hits = all.filter((n) => {
      if (types && !types.has(n.type)) return false;
      if (text !== null && !nodeText(n).toLowerCase().includes(text)) return false;
      if (bounds && !overlaps(n, bounds)) return false;
      if (frame === undefined) return false;
      if (frame) {
        const c = centre(n);
        if (n.id === frame.id || c.x < frame.x || c.x > frame.x + frame.width || c.y < frame.y || c.y > frame.y + frame.height)
          return false;
      }
      if (connectedTo) {
        if (n.id === connectedTo) return false;
        const e = ends(n);
        const isLink = n.type === "connector" && (e.startId === connectedTo || e.endId === connectedTo);
        if (!near!.has(n.id) && !isLink) return false;
      }
      return true;
    });
    if (a.preferViewport) hits = viewportFirst(hits, editor.getMeta().viewport);
    const p = page(hits.length, a.offset, a.limit);
    const box = boxOf(all);
    return { total: hits.length, ...p, nodes: hits.slice(p.offset, p.offset + p.limit).map((n) => card(n, box)) };
  }

  async function run(name: string, a: Record<string, unknown>): Promise<AgentToolResult> {
    if (name === "catalog") return { ok: true, data: { tools: AGENT_TOOL_CATALOG }, revision };
    const spec = AGENT_TOOL_CATALOG.find((t) => t.name === name);
    if (!spec) throw new ToolFailure("UNSUPPORTED", `Unknown tool: ${name}`);
    if (!granted(spec.capability))
      throw new ToolFailure("CAPABILITY_DENIED", `Missing capability: ${spec.capability}`, { required: spec.capability, have: [...caps] });
    let out: Outcome;
    switch (name) {
      case "apply_ops":
        return await applyOps(a);
      case "undo":
      case "redo":
        if (name === "undo") editor.undo();
        else editor.redo();
        out = { data: { revision } };
        break;
      case "save_document": {
        await confirmed("save_document", { path: boardPath }, a.confirm);
        if (!options.saveDocument) throw new ToolFailure("UNSUPPORTED", "saveDocument hook not configured");
        try {
          const saved = await options.saveDocument(editor);
          if (saved && typeof saved.path === "string") boardPath = saved.path;
        } catch (err) {
          throw new ToolFailure("IO_ERROR", String(err));
        }
        out = { data: { path: boardPath } };
        break;
      }
      default:
        out = spec.capability === "read" ? await read(name, a) : await edit(name, a, false);
    }
    const result: AgentToolResult = { ok: true, data: out.data, revision };
    if (out.changedIds) result.changedIds = [...new Set(out.changedIds)];
    return result;
  }

  return {
    async call(name, args = {}) {
      try {
        return await run(name, args ?? {});
      } catch (err) {
        if (err instanceof ToolFailure)
          return { ok: false, error: { code: err.code, message: err.message, details: err.details }, revision };
        throw err;
      }
    },
    onRevision(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    getRevision: () => revision,
    dispose() {
      unsubscribe();
      listeners.clear();
    },
  };
}
