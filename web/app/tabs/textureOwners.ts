// The texture cache as the tabs see it. The cache arrives with the canvas's script, after the first paint; until
// then no board has textures, so the calls made before it is there have nothing to do.

import type { TextureOwners } from "./boardTabs";

type TextureCache = typeof import("../../canvas/media/textureCache");

let cache: TextureCache | null = null;
let loading: Promise<TextureCache> | null = null;

function loadCache(): Promise<TextureCache> {
  loading ??= import("../../canvas/media/textureCache").then((module) => (cache = module));
  return loading;
}

function withCache(run: (cache: TextureCache) => void): void {
  if (cache) run(cache);
  else void loadCache().then(run, (error: unknown) => console.warn("[nookpane] texture cache failed to load", error));
}

export const cacheTextureOwners: TextureOwners = {
  setOwnerAssets: (owner, ids) => {
    const list = [...ids];
    withCache((c) => c.setOwnerAssets(owner, list));
  },
  setActiveOwner: (owner) => withCache((c) => c.setActiveAssetOwner(owner)),
  releaseOwner: (owner) => withCache((c) => c.releaseAssetOwner(owner)),
  trim: (owners, keep, limit) => withCache((c) => c.limitLiveAssetOwners(owners, keep, limit)),
};

/**
 * Runs `onChange` after the cache reports a change. Deferred, so a trim that frees textures does not run again
 * inside its own notification.
 */
export function subscribeTextureCache(onChange: () => void): () => void {
  let stopped = false;
  let stop: (() => void) | null = null;
  let queued = false;
  void loadCache().then((c) => {
    if (stopped) return;
    stop = c.subscribeTextureChanges(() => {
      if (queued) return;
      queued = true;
      queueMicrotask(() => {
        queued = false;
        if (!stopped) onChange();
      });
    });
  });
  return () => {
    stopped = true;
    stop?.();
  };
}
