// Tells the other running instances that this one opened or saved a board, so an instance showing the same board
// can offer to reload it. Inside the desktop program the host relays the messages between instances (WebKit
// gives each instance its own broadcast channels); in a plain browser a broadcast channel does it.

import { invoke, isDesktopShell, listen } from "../../shell/bridge";

export const BOARD_SYNC_CHANNEL = "nookpane.board-sync";
/** The host event that carries a message from another instance. */
export const BOARD_SYNC_EVENT = "nookpane://board-sync";

export type BoardSyncMessage =
  | { type: "opened"; path: string; instanceId: string }
  | { type: "saved"; path: string; contentHash: string; instanceId: string };

export interface BoardSyncPort {
  post(message: BoardSyncMessage): void;
  /** Answers the function that stops listening. */
  subscribe(handler: (message: BoardSyncMessage) => void): () => void;
}

const MAX_FIELD = 4096;
const field = (v: unknown): v is string => typeof v === "string" && v.length <= MAX_FIELD;

/** Another program's message is data: anything but the two known shapes is dropped. */
export function parseBoardSyncMessage(value: unknown): BoardSyncMessage | null {
  if (!value || typeof value !== "object") return null;
  const m = value as Record<string, unknown>;
  if (!field(m.path) || !field(m.instanceId) || !m.path || !m.instanceId) return null;
  if (m.type === "opened") return { type: "opened", path: m.path, instanceId: m.instanceId };
  if (m.type === "saved" && field(m.contentHash)) {
    return { type: "saved", path: m.path, contentHash: m.contentHash, instanceId: m.instanceId };
  }
  return null;
}

function broadcastPort(): BoardSyncPort {
  const available = typeof BroadcastChannel !== "undefined";
  return {
    post(message) {
      if (!available) return;
      try {
        const channel = new BroadcastChannel(BOARD_SYNC_CHANNEL);
        channel.postMessage(message);
        channel.close();
      } catch (err) {
        console.warn("board-sync post failed:", err);
      }
    },
    subscribe(handler) {
      if (!available) return () => undefined;
      const channel = new BroadcastChannel(BOARD_SYNC_CHANNEL);
      channel.onmessage = (event) => {
        const message = parseBoardSyncMessage(event.data);
        if (message) handler(message);
      };
      return () => channel.close();
    },
  };
}

function shellPort(): BoardSyncPort {
  return {
    post(message) {
      invoke("plugin:board-sync|post", { message }).catch((err: unknown) => console.warn("board-sync post failed:", err));
    },
    subscribe(handler) {
      let stop: (() => void) | null = null;
      let stopped = false;
      listen<unknown>(BOARD_SYNC_EVENT, (event) => {
        const message = parseBoardSyncMessage(event.payload);
        if (message) handler(message);
      })
        .then((unlisten) => {
          if (stopped) return unlisten();
          stop = unlisten;
          // The host relays other instances' messages once asked to.
          return invoke("plugin:board-sync|listen");
        })
        .catch((err: unknown) => console.warn("board-sync listen failed:", err));
      return () => {
        stopped = true;
        stop?.();
      };
    },
  };
}

export function createBoardSyncPort(): BoardSyncPort {
  return isDesktopShell() ? shellPort() : broadcastPort();
}
