// The page's side of the host bridge: commands, channels, events. The host puts `__nookpaneBridge` on the top
// frame at document start (host/shell/bridge_bootstrap.js); everything here goes through it and works (or
// rejects) without it, so the page also runs in a plain browser.

/** What the host's bootstrap script puts on the window. */
export interface NookpaneBridge {
  readonly token: string;
  invoke(key: string, args: unknown, opts?: { payload?: ArrayBuffer | ArrayBufferView }): Promise<unknown>;
  createChannel(onMessage: (message: unknown) => void): number;
  removeChannel(id: number): void;
  listen(name: string, handler: (event: ShellEvent<unknown>) => void): () => void;
}

declare global {
  interface Window {
    __nookpaneBridge?: NookpaneBridge;
  }
}

export interface InvokeOptions {
  /** Raw bytes sent as the request body; the named arguments then travel beside them. */
  payload?: ArrayBuffer | ArrayBufferView;
}

export interface ShellEvent<T> {
  event: string;
  payload: T;
}

export type UnlistenFn = () => void;

const NOT_IN_SHELL = "not running inside the desktop shell";

function bridge(): NookpaneBridge | undefined {
  return (globalThis as { __nookpaneBridge?: NookpaneBridge }).__nookpaneBridge;
}

/** True when the page runs inside the desktop shell (the host's bridge object is present). */
export function isDesktopShell(): boolean {
  return bridge() !== undefined;
}

/** The same test under the name the window chrome uses. */
export const isShellRuntime = isDesktopShell;

/**
 * Calls a host command with one object of named arguments. Resolves to the JSON reply, or an ArrayBuffer for
 * the byte replies; rejects with the host's error text (a string).
 */
export function invoke<T = unknown>(
  name: string,
  args: Record<string, unknown> = {},
  opts?: InvokeOptions,
): Promise<T> {
  const b = bridge();
  if (!b) return Promise.reject(NOT_IN_SHELL);
  return b.invoke(name, args, opts) as Promise<T>;
}

/**
 * A channel the host streams messages into. Pass it as a command argument; it travels as "__CHANNEL__:<id>"
 * and `onmessage` receives each message in the order the host sent it.
 */
export class Channel<T = unknown> {
  readonly id: number;
  onmessage: (message: T) => void;

  constructor(onmessage?: (message: T) => void) {
    this.onmessage = onmessage ?? (() => {});
    const b = bridge();
    this.id = b ? b.createChannel((message) => this.onmessage(message as T)) : nextDetachedChannel++;
  }

  /** Stops delivery; later messages from the host are dropped. */
  close(): void {
    bridge()?.removeChannel(this.id);
  }

  toJSON(): string {
    return `__CHANNEL__:${this.id}`;
  }
}

// Ids for channels made outside the shell: they never receive anything.
let nextDetachedChannel = 1;

/**
 * Registers a handler for a host event ("nookpane-native-drop", the window events). Resolves to a function
 * that stops listening; rejects when the page is not inside the shell.
 */
export function listen<T = unknown>(event: string, handler: (event: ShellEvent<T>) => void): Promise<UnlistenFn> {
  const b = bridge();
  if (!b) return Promise.reject(NOT_IN_SHELL);
  return Promise.resolve(b.listen(event, handler as (event: ShellEvent<unknown>) => void));
}

/** Window events the host emits. */
export const WINDOW_CLOSE_REQUESTED = "nookpane://window-close-requested";
export const WINDOW_RESIZED = "nookpane://window-resized";

function randomId(): string {
  const c = globalThis.crypto;
  if (c && typeof c.randomUUID === "function") return c.randomUUID();
  const bytes = new Uint8Array(16);
  if (c && typeof c.getRandomValues === "function") c.getRandomValues(bytes);
  else for (let i = 0; i < bytes.length; i++) bytes[i] = Math.floor(Math.random() * 256);
  bytes[6] = (bytes[6] & 0x0f) | 0x40;
  bytes[8] = (bytes[8] & 0x3f) | 0x80;
  const hex = Array.from(bytes, (x) => x.toString(16).padStart(2, "0")).join("");
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

/** This page load's instance id: a random UUID, new on every load. */
export const instanceId: string = randomId();
