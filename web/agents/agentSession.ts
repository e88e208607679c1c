/** An agent process started through the host, as a transport that the protocol client writes lines to. */

import { Channel } from "../shell/bridge";
import { command, type AgentLine } from "../shell/commands";

export interface AgentTransport {
  readonly id: string;
  write(text: string): Promise<void>;
  kill(): Promise<void>;
  /** Every "stdout" and "stderr" line from now on; returns a function that stops the delivery. */
  onLine(listener: (line: AgentLine) => void): () => void;
  /** The exit code in decimal, or "killed"; returns a function that stops the delivery. */
  onExit(listener: (code: string) => void): () => void;
}

export interface AgentSessionOptions {
  program: string;
  args: string[];
  cwd?: string;
  env?: Record<string, string>;
}

function randomUuid(): string {
  return globalThis.crypto.randomUUID();
}

export async function openAgentSession(opts: AgentSessionOptions): Promise<AgentTransport> {
  if (!opts.program.trim()) throw new Error("agent program is empty");
  const id = randomUuid();
  const lineListeners = new Set<(line: AgentLine) => void>();
  const exitListeners = new Set<(code: string) => void>();
  const channel = new Channel<AgentLine>((message) => {
    if (message.stream === "exit") for (const l of [...exitListeners]) l(message.line);
    else for (const l of [...lineListeners]) l(message);
  });
  await command("agent_session_open", {
    id,
    program: opts.program,
    args: opts.args,
    cwd: opts.cwd ?? null,
    env: opts.env ? Object.entries(opts.env) : null,
    onLine: channel,
  });
  return {
    id,
    async write(text) {
      await command("agent_session_write", { id, data: text });
    },
    async kill() {
      await command("agent_session_kill", { id });
    },
    onLine(listener) {
      lineListeners.add(listener);
      return () => lineListeners.delete(listener);
    },
    onExit(listener) {
      exitListeners.add(listener);
      return () => exitListeners.delete(listener);
    },
  };
}
