/**
 * A client of the agent protocol: JSON-RPC 2.0, one compact JSON text per line, over any transport that can
 * write a line. It frames, matches responses to requests and answers the agent's own requests; what the
 * agent's updates mean is the panel's business.
 */

export interface LineWriter {
  /** Sends one message line; the transport adds the line feed. */
  write(line: string): Promise<void> | void;
}

type NotificationHandler = (method: string, params: unknown) => void;
type RequestHandler = (params: unknown) => Promise<unknown>;

interface Pending {
  resolve(value: unknown): void;
  reject(error: Error): void;
  timer: ReturnType<typeof setTimeout> | null;
}

export const ACP_DEFAULT_TIMEOUT_MS = 60_000;
const CLOSE_TIMEOUT_MS = 15_000;
const PERMISSION_METHOD = "session/request_permission";

/** No time-out: a coding turn may run for as long as the agent works; the user stops it. */
export const NO_TIMEOUT = Infinity;

export interface InitializeOptions {
  protocolVersion?: number;
  clientCapabilities?: Record<string, unknown>;
  clientInfo?: { name: string; version: string };
}

function hasId(msg: Record<string, unknown>): boolean {
  return "id" in msg && msg.id !== null && msg.id !== undefined;
}

export class AcpClient {
  private readonly transport: LineWriter;
  private readonly timeoutMs: number;
  private nextId = 1;
  private buffer = "";
  private readonly pending = new Map<number, Pending>();
  private readonly notificationHandlers = new Set<NotificationHandler>();
  private readonly requestHandlers = new Map<string, RequestHandler>();
  private closed = false;

  constructor(transport: LineWriter, timeoutMs: number = ACP_DEFAULT_TIMEOUT_MS) {
    this.transport = transport;
    this.timeoutMs = timeoutMs;
  }

  initialize(opts: InitializeOptions = {}): Promise<unknown> {
    return this.request("initialize", {
      protocolVersion: opts.protocolVersion ?? 1,
      clientCapabilities: opts.clientCapabilities ?? {},
      clientInfo: opts.clientInfo ?? { name: "nookpane", version: "0.1.0" },
    });
  }

  newSession(p: { cwd: string; mcpServers?: unknown[] }): Promise<unknown> {
    return this.request("session/new", { cwd: p.cwd, mcpServers: p.mcpServers ?? [] });
  }

  listSessions(params: Record<string, unknown> = {}): Promise<unknown> {
    return this.request("session/list", params);
  }

  resumeSession(p: { sessionId: string; cwd: string; mcpServers?: unknown[] }): Promise<unknown> {
    return this.request("session/resume", { sessionId: p.sessionId, cwd: p.cwd, mcpServers: p.mcpServers ?? [] });
  }

  /** Resolves when the agent has finished the turn, however long that takes. */
  prompt(params: Record<string, unknown>): Promise<unknown> {
    return this.request("session/prompt", params, NO_TIMEOUT);
  }

  cancel(sessionId: string): void {
    this.notify("session/cancel", { sessionId });
  }

  closeSession(sessionId: string): Promise<unknown> {
    return this.request("session/close", { sessionId }, CLOSE_TIMEOUT_MS);
  }

  setConfigOption(params: Record<string, unknown>): Promise<unknown> {
    return this.request("session/set_config_option", params);
  }

  onNotification(handler: NotificationHandler): () => void {
    this.notificationHandlers.add(handler);
    return () => this.notificationHandlers.delete(handler);
  }

  onPermissionRequest(handler: RequestHandler): void {
    this.requestHandlers.set(PERMISSION_METHOD, handler);
  }

  /** Takes received text; each complete line is handled once its line feed has arrived. */
  pushChunk(text: string): void {
    this.buffer += text;
    let lf = this.buffer.indexOf("\n");
    while (lf >= 0) {
      let line = this.buffer.slice(0, lf);
      this.buffer = this.buffer.slice(lf + 1);
      if (line.endsWith("\r")) line = line.slice(0, -1);
      if (line.trim()) this.handleLine(line);
      lf = this.buffer.indexOf("\n");
    }
  }

  request(method: string, params: unknown, timeoutMs: number = this.timeoutMs): Promise<unknown> {
    if (this.closed) return Promise.reject(new Error("ACP client is closed"));
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      const timer = Number.isFinite(timeoutMs)
        ? setTimeout(() => {
            this.pending.delete(id);
            reject(new Error(`ACP request timed out: ${method}`));
          }, timeoutMs)
        : null;
      this.pending.set(id, { resolve, reject, timer });
      this.send({ jsonrpc: "2.0", id, method, params });
    });
  }

  notify(method: string, params: unknown): void {
    if (!this.closed) this.send({ jsonrpc: "2.0", method, params });
  }

  respond(id: unknown, result: unknown): void {
    if (!this.closed) this.send({ jsonrpc: "2.0", id, result });
  }

  dispose(reason = "ACP client disposed"): void {
    if (this.closed) return;
    this.closed = true;
    for (const p of this.pending.values()) {
      if (p.timer !== null) clearTimeout(p.timer);
      p.reject(new Error(reason));
    }
    this.pending.clear();
  }

  private send(message: unknown): void {
    // A failed write does not fail the request: it runs into its time-out.
    try {
      void Promise.resolve(this.transport.write(JSON.stringify(message))).catch(() => {});
    } catch {
      // as above
    }
  }

  private handleLine(line: string): void {
    let msg: unknown;
    try {
      msg = JSON.parse(line);
    } catch {
      return;
    }
    if (!msg || typeof msg !== "object" || Array.isArray(msg)) return;
    const m = msg as Record<string, unknown>;
    const isMethod = typeof m.method === "string";
    if (hasId(m) && isMethod) {
      void this.answerRequest(m.id, m.method as string, m.params);
    } else if (hasId(m)) {
      this.settle(m);
    } else if (isMethod) {
      for (const handler of [...this.notificationHandlers]) handler(m.method as string, m.params);
    }
  }

  private async answerRequest(id: unknown, method: string, params: unknown): Promise<void> {
    const fallback = method === PERMISSION_METHOD ? { outcome: { outcome: "cancelled" } } : null;
    const handler = this.requestHandlers.get(method);
    let result: unknown = fallback;
    if (handler) {
      try {
        result = await handler(params);
      } catch {
        result = fallback;
      }
    }
    this.respond(id, result);
  }

  private settle(m: Record<string, unknown>): void {
    const id = Number(m.id);
    const p = this.pending.get(id);
    if (!p) return;
    this.pending.delete(id);
    if (p.timer !== null) clearTimeout(p.timer);
    if (m.error) {
      const message = (m.error as { message?: unknown }).message;
      p.reject(new Error(message === undefined ? undefined : String(message)));
    } else {
      p.resolve(m.result);
    }
  }
}
