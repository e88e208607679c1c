// The page's side of the recovery worker, which lives as long as the page: scene blocks go to it as the page walks
// the scene (their text, handed over), snapshots are packed there and answered by id. Without a worker, or once it
// has failed, blocks are kept, and snapshots packed, in the page.

import type { UnzipWorkerLike } from "./files";
import { SceneBlockStore, packSnapshot, sceneBlockBytes, type NodeTextListener, type PackMessage, type PackReply, type PackedSnapshot, type SnapshotPackRequest } from "./recoveryPack";

/** What the page needs of a worker (the unzip worker's shape); tests hand in their own. */
export type WorkerLike = UnzipWorkerLike;

/** Where scene blocks go, ahead of the snapshots that use them. */
export interface SceneBlockSink {
  /** Takes the nodes' content as it is now (their text), telling `onNodeText` each node's text as written. */
  put(id: number, nodes: readonly unknown[], onNodeText?: NodeTextListener): void;
  /** No block handed over so far is wanted again (another board was loaded). */
  clear(): void;
  /** `listener` runs when kept blocks were lost (the worker failed): every block is to be written again. */
  onLost(listener: () => void): () => void;
}

export const RECOVERY_WORKER_TIMEOUT_MS = 120_000;

function defaultPackWorker(): WorkerLike | null {
  if (typeof Worker === "undefined") return null;
  return new Worker(new URL("../workers/recoveryPack.worker.ts", import.meta.url), { type: "module" });
}

interface Waiting {
  resolve(packed: PackedSnapshot): void;
  reject(err: Error): void;
}

export class RecoveryPacker implements SceneBlockSink {
  private worker: WorkerLike | null = null;
  private started = false;
  private local: SceneBlockStore | null = null;
  private readonly waiting = new Map<number, Waiting>();
  private nextId = 0;
  private readonly lost = new Set<() => void>();

  constructor(
    private readonly createWorker: () => WorkerLike | null = defaultPackWorker,
    private readonly timeoutMs = RECOVERY_WORKER_TIMEOUT_MS,
  ) {}

  /** The worker, started on first use; null when snapshots are packed in the page. */
  private target(): WorkerLike | null {
    if (!this.started) {
      this.started = true;
      try {
        this.worker = this.createWorker();
      } catch {
        this.worker = null;
      }
      if (this.worker) {
        this.worker.onmessage = (event) => this.answer(event.data as PackReply);
        this.worker.onerror = (event) => this.fail(new Error(event.message || "worker error"));
      }
    }
    if (!this.worker) this.local ??= new SceneBlockStore();
    return this.worker;
  }

  put(id: number, nodes: readonly unknown[], onNodeText?: NodeTextListener): void {
    // Written at once, while the caller still counts its time.
    const bytes = sceneBlockBytes(nodes, onNodeText);
    const worker = this.target();
    if (!worker) return this.local!.put(id, bytes);
    const message: PackMessage = { type: "block", id, bytes };
    worker.postMessage(message, [bytes.buffer]);
  }

  clear(): void {
    if (!this.started) return;
    if (this.worker) this.worker.postMessage({ type: "clear" } satisfies PackMessage, []);
    else this.local?.clear();
  }

  pack(request: SnapshotPackRequest): Promise<PackedSnapshot> {
    const worker = this.target();
    if (!worker) return packSnapshot(request, this.local!);
    return new Promise<PackedSnapshot>((resolve, reject) => {
      const id = ++this.nextId;
      const timer = setTimeout(() => this.fail(new Error("recovery pack timeout")), this.timeoutMs);
      this.waiting.set(id, {
        resolve: (packed) => (clearTimeout(timer), resolve(packed)),
        reject: (err) => (clearTimeout(timer), reject(err)),
      });
      const message: PackMessage = { type: "pack", id, request };
      worker.postMessage(message, []);
    });
  }

  private answer(reply: PackReply): void {
    const waiting = this.waiting.get(reply.id);
    if (!waiting) return;
    this.waiting.delete(reply.id);
    if ("error" in reply) this.fail(new Error(reply.error), waiting);
    else waiting.resolve({ zip: reply.zip, docHash: reply.docHash });
  }

  /**
   * The worker failed (or lost track of a block): it is ended with the blocks it kept, the snapshots waiting on it
   * fail as failed writes do, and from now on blocks are kept and snapshots packed in the page.
   */
  private fail(err: Error, also?: Waiting): void {
    console.warn("recovery: pack worker failed", err);
    this.worker?.terminate();
    this.worker = null;
    this.local = new SceneBlockStore();
    const waiting = [...this.waiting.values(), ...(also ? [also] : [])];
    this.waiting.clear();
    for (const w of waiting) w.reject(err);
    for (const listener of [...this.lost]) listener();
  }

  onLost(listener: () => void): () => void {
    this.lost.add(listener);
    return () => void this.lost.delete(listener);
  }
}
