import { describe, expect, it, vi } from "vitest";
import { BoardEditor } from "../board/editor/BoardEditor";
import { addSticky } from "../board/ops/create";
import { publishActiveBoard, type ActiveBoardFiles } from "./activeBoard";
import { createAgentToolHost, type AgentToolResult } from "./toolHost";

function board(count = 0) {
  const editor = new BoardEditor();
  const ids = Array.from({ length: count }, (_, i) => addSticky(editor, i * 300, 0, `note ${i}`));
  return { editor, ids };
}

const okData = (r: AgentToolResult) => {
  if (!r.ok) throw new Error(`${r.error.code}: ${r.error.message}`);
  return r.data as Record<string, unknown>;
};
const errorOf = (r: AgentToolResult) => (r.ok ? null : [r.error.code, r.error.message]);

describe("agent tool host", () => {
  it("grants edit by edit or persist and persist only by persist", async () => {
    const { editor } = board();
    const input = { input: { type: "sticky", x: 0, y: 0, text: "hi" } };
    expect(errorOf(await createAgentToolHost(editor).call("add_node", input))).toEqual(["CAPABILITY_DENIED", "Missing capability: edit"]);
    expect(okData(await createAgentToolHost(editor, { capabilities: ["persist"] }).call("add_node", input)).id).toBeTypeOf("string");
    expect(errorOf(await createAgentToolHost(editor, { capabilities: ["edit"] }).call("save_document", { confirm: true }))).toEqual([
      "CAPABILITY_DENIED",
      "Missing capability: persist",
    ]);
    const host = createAgentToolHost(editor);
    expect((okData(await host.call("catalog")).tools as unknown[]).length).toBe(24);
    expect(errorOf(await host.call("nope"))?.[0]).toBe("UNSUPPORTED");
  });

  it("pages node cards within 1 to 200", async () => {
    const { editor } = board(3);
    const host = createAgentToolHost(editor);
    const list = async (args: Record<string, unknown>) => okData(await host.call("list_nodes", args));
    expect(await list({ limit: 0 })).toMatchObject({ limit: 1, nextOffset: 1, total: 3 });
    expect(await list({ limit: 1000 })).toMatchObject({ limit: 200, nextOffset: null });
    expect(await list({ offset: 10 })).toMatchObject({ nodes: [], nextOffset: null });
    const cards = (await list({})).nodes as { textPreview: string; spatialHint: string }[];
    expect(cards.map((c) => [c.textPreview, c.spatialHint])).toEqual([
      ["note 0", "middle-left"],
      ["note 1", "middle-center"],
      ["note 2", "middle-right"],
    ]);
  });

  it("asks before deleting from the threshold on, unless told to go ahead", async () => {
    const { editor, ids } = board(10);
    const confirm = vi.fn(async () => false);
    const host = createAgentToolHost(editor, { capabilities: ["edit"], confirm });
    expect(okData(await host.call("delete_nodes", { ids: ids.slice(0, 9) })).deleted).toHaveLength(9);
    expect(confirm).not.toHaveBeenCalled();
    const more = board(10);
    const host2 = createAgentToolHost(more.editor, { capabilities: ["edit"], confirm });
    expect(errorOf(await host2.call("delete_nodes", { ids: more.ids }))).toEqual(["CONFIRM_REQUIRED", "Confirm required: delete_many"]);
    expect(confirm).toHaveBeenCalledWith("delete_many", { count: 10, ids: more.ids });
    expect(more.editor.getScene().nodes).toHaveLength(10);
    expect(okData(await host2.call("delete_nodes", { ids: more.ids, confirm: true })).deleted).toHaveLength(10);
    expect(more.editor.getScene().nodes).toHaveLength(0);
  });

  it("applies operations as one undo step and stops at the first failure", async () => {
    const { editor, ids } = board(10);
    const host = createAgentToolHost(editor, { capabilities: ["edit"] });
    const deletes = [
      { op: "delete_nodes", ids: ids.slice(0, 5) },
      { op: "delete_nodes", ids: ids.slice(5) },
    ];
    expect(errorOf(await host.call("apply_ops", { ops: deletes }))).toEqual(["CONFIRM_REQUIRED", "Confirm required: apply_ops_delete_many"]);
    expect(okData(await host.call("apply_ops", { ops: deletes, dryRun: true, confirm: true }))).toEqual({ applied: 0, planned: deletes, dryRun: true });
    expect(editor.getScene().nodes).toHaveLength(10);

    const before = editor.getNode(ids[0])!.x;
    const r = await host.call("apply_ops", {
      ops: [
        { op: "move_nodes", ids: [ids[0]], dx: 5, dy: 0 },
        { op: "add_node", input: { type: "text", x: 0, y: 0, text: "t" } },
        { op: "resize_node", id: "missing", x: 0, y: 0, width: 1, height: 1 },
        { op: "move_nodes", ids: [ids[1]], dx: 5, dy: 0 },
      ],
    });
    expect(r.ok).toBe(false);
    expect(errorOf(r)).toEqual(["NOT_FOUND", "Node missing not found"]);
    expect((r as unknown as { data: { applied: number } }).data.applied).toBe(2);
    expect(editor.getNode(ids[0])!.x).toBe(before + 5);
    expect(editor.getScene().nodes).toHaveLength(11);
    editor.undo();
    expect(editor.getNode(ids[0])!.x).toBe(before);
    expect(editor.getScene().nodes).toHaveLength(10);
  });

  it("finds connected nodes and nodes inside a frame, edges included", async () => {
    const { editor, ids } = board(3);
    const host = createAgentToolHost(editor, { capabilities: ["edit"] });
    const c1 = okData(await host.call("connect", { startId: ids[0], endId: ids[1] })).id;
    const c2 = okData(await host.call("connect", { startId: ids[2], endId: ids[0], label: "x" })).id;
    const found = okData(await host.call("find_nodes", { connectedTo: ids[0] })).nodes as { id: string }[];
    expect(found.map((n) => n.id).sort()).toEqual([ids[1], ids[2], c1, c2].sort());
    expect(okData(await host.call("get_node", { id: ids[0] })).neighbors).toEqual([ids[1], ids[2]]);

    const n = editor.getNode(ids[1])!;
    const frame = okData(await host.call("add_node", { input: { type: "frame", x: 0, y: 0 } })).id as string;
    // The frame's right edge runs through the note's centre.
    editor.commit((_d, tools) => {
      const f = tools.node(frame)!;
      f.x = n.x - 10;
      f.y = n.y - 10;
      f.width = 10 + n.width / 2;
      f.height = n.height + 20;
    });
    const inside = okData(await host.call("find_nodes", { insideFrameId: frame })).nodes as { id: string }[];
    expect(inside.map((x) => x.id)).toContain(ids[1]);
    expect(inside.map((x) => x.id)).not.toContain(frame);
    expect(okData(await host.call("find_nodes", { insideFrameId: ids[0] })).total).toBe(0);
  });

  it("checks assertions in order and reports the first that fails", async () => {
    const { editor, ids } = board(2);
    const host = createAgentToolHost(editor);
    expect(okData(await host.call("verify", { asserts: [{ kind: "node_exists", id: ids[0] }, { kind: "node_count", type: "sticky", min: 2, max: 2 }] }))).toEqual({ passed: 2 });
    const r = await host.call("verify", { asserts: [{ kind: "text_contains", id: ids[0], text: "NOTE" }] });
    expect(r.ok ? null : r.error).toEqual({
      code: "ASSERT_FAILED",
      message: `Text of ${ids[0]} missing substring`,
      details: { assert: { kind: "text_contains", id: ids[0], text: "NOTE" }, expected: "NOTE", actual: "note 0" },
    });
    expect(errorOf(await host.call("verify", { asserts: [{ kind: "node_count", max: 1 }] }))).toEqual(["ASSERT_FAILED", "Count 2 > max 1"]);
    expect(errorOf(await host.call("verify", { asserts: [] }))).toEqual(["INVALID_ARGS", "asserts required"]);
  });

  it("takes screenshots only through its hook, and counts revisions", async () => {
    const { editor } = board();
    const host = createAgentToolHost(editor, { capabilities: ["edit"], getScreenshot: async () => null });
    expect(errorOf(await host.call("take_screenshot", { mode: "viewport" }))).toEqual(["UNSUPPORTED", "Screenshot returned null"]);
    expect(errorOf(await createAgentToolHost(editor).call("take_screenshot"))).toEqual(["UNSUPPORTED", "Screenshot provider not injected (getScreenshot)"]);
    const shot = createAgentToolHost(editor, { getScreenshot: async () => ({ mimeType: "image/png", bytes: new Uint8Array([1, 2, 3]), width: 1, height: 1 }) });
    expect(okData(await shot.call("take_screenshot"))).toEqual({ mimeType: "image/png", base64: "AQID", width: 1, height: 1 });
    const r = await host.call("add_node", { input: { type: "shape", x: 1, y: 2 } });
    expect(r.revision).toBeGreaterThan(0);
    expect(host.getRevision()).toBe(r.revision);
    expect(okData(await host.call("get_revision")).contentHash).toMatch(/^[0-9a-f]{64}$/);
  });
});

describe("active-board file", () => {
  function memoryFiles(initial: Record<string, string> = {}, failTemp = false) {
    const files = new Map(Object.entries(initial));
    const io: ActiveBoardFiles = {
      tempDir: async () => "/tmp/np",
      homeDir: async () => "/home/u",
      exists: async (p) => files.has(p),
      mkdir: async () => {},
      readTextFile: async (p) => files.get(p)!,
      writeTextFile: async (p, t) => {
        if (failTemp && p.startsWith("/tmp")) throw new Error("denied");
        files.set(p, t);
      },
    };
    return { files, io };
  }

  it("writes the record to both places and nothing for a board without a path", async () => {
    const { files, io } = memoryFiles({ "/home/u/.vemlo/nookpane-agent-active.json": "old" }, true);
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    await publishActiveBoard({ path: "", title: "t", instanceId: "i" }, io);
    expect(files.size).toBe(1);
    await publishActiveBoard({ path: "/b/x.nook", title: "X", instanceId: "i1" }, io, () => new Date(Date.UTC(2026, 0, 2, 3, 4, 5, 6)));
    expect(files.get("/home/u/.nookpane/nookpane-agent-active.json")).toBe(
      '{\n  "path": "/b/x.nook",\n  "title": "X",\n  "updatedAt": "2026-01-02T03:04:05.006Z",\n  "instanceId": "i1"\n}',
    );
    expect(warn).toHaveBeenCalledWith("writeActiveBoard failed:", expect.any(Error));
    warn.mockRestore();
  });
});
