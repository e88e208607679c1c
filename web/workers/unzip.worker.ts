// Unzips a board package off the page's thread. Request {id, bytes}; reply {id, entries: [name, bytes][],
// damaged: [name, DamagedEntry][]} with every entry's buffer transferred (bytes null for an entry that could not
// be read), or {id, error}.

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
    const unzipped = unzipPackage(bytes);
    const entries = [...unzipped.entries];
    const buffers = new Set<ArrayBuffer>();
    for (const [, data] of entries) if (data) buffers.add(data.buffer as ArrayBuffer);
    for (const [, damage] of unzipped.damaged) if (damage.stored) buffers.add(damage.stored.data.buffer as ArrayBuffer);
    scope.postMessage({ id, entries, damaged: [...unzipped.damaged] }, [...buffers]);
  } catch (err) {
    scope.postMessage({ id, error: err instanceof Error ? err.message : String(err) });
  }
};
