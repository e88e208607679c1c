// Packs recovery snapshots off the page's thread, keeping the scene blocks the page sends ahead of them. Messages
// and replies: PackMessage and PackReply (board/recoveryPack.ts); the ZIP's buffer is transferred.

import { preloadFastSha256 } from "../board/hash";
import { SceneBlockStore, answerPackMessage, type PackMessage } from "../board/recoveryPack";

const scope = self as unknown as {
  onmessage: ((event: MessageEvent<PackMessage>) => void) | null;
  postMessage(message: unknown, transfer?: Transferable[]): void;
};

const store = new SceneBlockStore();
// Hashing works without the WebAssembly hasher, only slower.
const hasher = preloadFastSha256();
// Messages are handled in the order they came, also while the hasher loads.
let queue: Promise<void> = Promise.resolve();

scope.onmessage = (event) => {
  queue = queue.then(async () => {
    if (event.data.type === "pack") await hasher;
    const reply = await answerPackMessage(store, event.data);
    if (reply) scope.postMessage(reply, "zip" in reply ? [reply.zip.buffer] : []);
  });
};
