// The page's side of the recovery worker, which lives as long as the page: scene blocks go to it as they are
// written, snapshots are packed there and answered by id. Without a worker, or once it has failed, blocks are kept
// and snapshots packed in the page.

import type { UnzipWorkerLike } from "./files";
import { SceneBlockStore, packSnapshot, type PackMessage, type PackReply, type PackedSnapshot, type SnapshotPackRequest } from "./recoveryPack";

/** What the page needs of a worker (the unzip worker's shape); tests hand in their own. */
export type WorkerLike = UnzipWorkerLike;

/** Where scene blocks go as they are written, ahead of the snapshots that use them. */
export interface SceneBlockSink {
  /** Hands the block over: its buffer may be moved to the worker. */
  put(id: number, bytes: Uint8Array): void;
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
  private pending: [number, Uint8Array][] = [];
  private flushQueued = false;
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

  put(id: number, bytes: Uint8Array): void {
    this.pending.push([id, bytes]);
    // The blocks of one slice travel together.
    if (this.flushQueued) return;
    this.flushQueued = true;
    queueMicrotask(() => this.flush());
  }

  private flush(): void {
    this.flushQueued = false;
    if (this.pending.length === 0) return;
    const blocks = this.pending;
    this.pending = [];
    const worker = this.target();
    if (!worker) return this.local!.put(blocks);
    const message: PackMessage = { type: "blocks", blocks };
    worker.postMessage(message, blocks.map(([, bytes]) => bytes.buffer as ArrayBuffer));
  }

  pack(request: SnapshotPackRequest): Promise<PackedSnapshot> {
    this.flush();
    const worker = this.target();
    if (!worker) return new Promise((resolve) => resolve(packSnapshot(request, this.local!)));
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
    this.pending = [];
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
