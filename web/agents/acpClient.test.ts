import { afterEach, describe, expect, it, vi } from "vitest";
import { AcpClient } from "./acpClient";

function client(timeoutMs?: number) {
  const written: Record<string, unknown>[] = [];
  const c = new AcpClient({ write: (line) => void written.push(JSON.parse(line)) }, timeoutMs);
  return { c, written };
}

afterEach(() => vi.useRealTimers());

describe("AcpClient", () => {
  it("frames lines across chunks and matches responses by number, string ids included", async () => {
    const { c, written } = client();
    const first = c.initialize();
    const second = c.newSession({ cwd: "/w" });
    expect(written).toEqual([
      {
        jsonrpc: "2.0",
        id: 1,
        method: "initialize",
        params: { protocolVersion: 1, clientCapabilities: {}, clientInfo: { name: "nookpane", version: "0.1.0" } },
      },
      { jsonrpc: "2.0", id: 2, method: "session/new", params: { cwd: "/w", mcpServers: [] } },
    ]);
    const seen: string[] = [];
    c.onNotification((method) => seen.push(method));
    c.pushChunk('{"jsonrpc":"2.0","id":"2","result":{"sessionId":"S"}}\r\n\n  \n{"jsonrpc":"2.0","met');
    await expect(second).resolves.toEqual({ sessionId: "S" });
    c.pushChunk('hod":"session/update","params":{}}\nnot json\n{"jsonrpc":"2.0","id":1,"result":{"protocolVersion":1}}');
    expect(seen).toEqual(["session/update"]);
    c.pushChunk("\n");
    await expect(first).resolves.toEqual({ protocolVersion: 1 });
  });

  it("rejects on an error even with a result, and ignores unknown ids", async () => {
    const { c } = client();
    const p = c.setConfigOption({ sessionId: "S", configId: "m", value: "x" });
    c.pushChunk('{"jsonrpc":"2.0","id":99,"result":1}\n');
    c.pushChunk('{"jsonrpc":"2.0","id":1,"result":1,"error":{"code":-1,"message":"nope"}}\n');
    await expect(p).rejects.toThrow("nope");
  });

  it("answers the agent's requests: null without a handler, cancelled for permissions, else the handler's value", async () => {
    const { c, written } = client();
    c.pushChunk('{"jsonrpc":"2.0","id":"a","method":"fs/read_text_file","params":{}}\n');
    c.pushChunk('{"jsonrpc":"2.0","id":7,"method":"session/request_permission","params":{}}\n');
    await Promise.resolve();
    await Promise.resolve();
    expect(written).toEqual([
      { jsonrpc: "2.0", id: "a", result: null },
      { jsonrpc: "2.0", id: 7, result: { outcome: { outcome: "cancelled" } } },
    ]);
    written.length = 0;
    c.onPermissionRequest(async () => ({ outcome: { outcome: "selected", optionId: "allow" } }));
    c.pushChunk('{"jsonrpc":"2.0","id":8,"method":"session/request_permission","params":{}}\n');
    c.onPermissionRequest(async () => {
      throw new Error("boom");
    });
    c.pushChunk('{"jsonrpc":"2.0","id":9,"method":"session/request_permission","params":{}}\n');
    await vi.waitFor(() => expect(written).toHaveLength(2));
    expect(written).toContainEqual({ jsonrpc: "2.0", id: 8, result: { outcome: { outcome: "selected", optionId: "allow" } } });
    expect(written).toContainEqual({ jsonrpc: "2.0", id: 9, result: { outcome: { outcome: "cancelled" } } });
  });

  it("times requests out, closeSession after 15 s, and never a prompt", async () => {
    vi.useFakeTimers();
    const { c } = client(120_000);
    const close = c.closeSession("S");
    const init = c.initialize();
    const prompt = c.prompt({ sessionId: "S", prompt: [] });
    let promptSettled = false;
    prompt.then(
      () => (promptSettled = true),
      () => (promptSettled = true),
    );
    const closeErr = close.catch((e: Error) => e.message);
    const initErr = init.catch((e: Error) => e.message);
    vi.advanceTimersByTime(15_000);
    expect(await closeErr).toBe("ACP request timed out: session/close");
    vi.advanceTimersByTime(105_000);
    expect(await initErr).toBe("ACP request timed out: initialize");
    vi.advanceTimersByTime(3_600_000);
    await Promise.resolve();
    expect(promptSettled).toBe(false);
    c.pushChunk('{"jsonrpc":"2.0","id":3,"result":{"stopReason":"end_turn"}}\n');
    await expect(prompt).resolves.toEqual({ stopReason: "end_turn" });
  });

  it("after dispose rejects what is pending and sends nothing more, but still passes notifications on", async () => {
    const { c, written } = client();
    const pending = c.initialize();
    c.dispose("stopped");
    c.dispose("again");
    await expect(pending).rejects.toThrow("stopped");
    written.length = 0;
    await expect(c.prompt({ sessionId: "S" })).rejects.toThrow("ACP client is closed");
    c.cancel("S");
    const seen: string[] = [];
    c.onNotification((m) => seen.push(m));
    c.pushChunk('{"jsonrpc":"2.0","method":"session/update"}\n{"jsonrpc":"2.0","id":5,"method":"x"}\n');
    await Promise.resolve();
    expect(seen).toEqual(["session/update"]);
    expect(written).toEqual([]);
  });
});
