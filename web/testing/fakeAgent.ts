// An agent program in memory for the agent panel's tests: it answers each request the client writes.
import type { AgentLine } from "../shell/commands";
import type { AgentTransport } from "../agents/agentSession";

export type Msg = Record<string, unknown>;

/** An agent in memory: answers each request the client writes through `reply`, which may also send other lines. */
export function fakeAgent(reply: (msg: Msg, send: (m: Msg) => void) => void) {
  const lines = new Set<(l: AgentLine) => void>();
  const exits = new Set<(c: string) => void>();
  const written: Msg[] = [];
  const send = (m: Msg) => queueMicrotask(() => lines.forEach((l) => l({ id: "x", stream: "stdout", line: JSON.stringify(m) })));
  const transport: AgentTransport & { killed: number; exit(code: string): void; stderr(text: string): void } = {
    id: "x",
    killed: 0,
    async write(text) {
      const msg = JSON.parse(text) as Msg;
      written.push(msg);
      reply(msg, send);
    },
    async kill() {
      transport.killed++;
    },
    onLine: (l) => (lines.add(l), () => lines.delete(l)),
    onExit: (l) => (exits.add(l), () => exits.delete(l)),
    exit: (code) => exits.forEach((l) => l(code)),
    stderr: (text) => lines.forEach((l) => l({ id: "x", stream: "stderr", line: text })),
  };
  return { transport, written };
}

export const standardReplies = (msg: Msg, send: (m: Msg) => void) => {
  const result = (r: unknown) => send({ jsonrpc: "2.0", id: msg.id, result: r });
  if (msg.method === "initialize") result({ protocolVersion: 1, agentCapabilities: { promptCapabilities: { image: true } } });
  if (msg.method === "session/new") result({ sessionId: "S1", configOptions: [{ id: "mode", name: "Mode", currentValue: "a", options: [] }] });
  if (msg.method === "session/close") result(null);
};
