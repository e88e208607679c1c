// Unzips a board package off the page's thread. Request {id, bytes}; reply {id, entries: [name, bytes][]}
// with every entry's buffer transferred, or {id, error}.

import { unzipPackage } from "../board/package";

interface UnzipRequest {
  id: number;
  bytes: Uint8Array;
}

const scope = self as unknown as {
  onmessage: ((event: MessageEvent<UnzipRequest>) => void) | null;
  postMessage(message: unknown, transfer?: Transferable[]): void;
};

scope.onmessage = (event) => {
  const { id, bytes } = event.data;
  try {
    const entries = [...unzipPackage(bytes)];
    const buffers = new Set<ArrayBuffer>();
    for (const [, data] of entries) buffers.add(data.buffer as ArrayBuffer);
    scope.postMessage({ id, entries }, [...buffers]);
  } catch (err) {
    scope.postMessage({ id, error: err instanceof Error ? err.message : String(err) });
  }
};
