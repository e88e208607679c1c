// The user's changes to the default shortcuts. Only the overrides are stored, so a default changed by a later
// version reaches every command the user has not touched.

import { migrateStorageKey, pageStorage } from "./appSettings";
import {
  DEFAULT_KEYMAP,
  mergeKeymap,
  migrateFrameBinding,
  type Keymap,
  type KeymapOverrides,
  type ShortcutBinding,
  type ShortcutBindings,
} from "./shortcutBindings";

export const KEYMAP_KEY = "nookpane.keymap.v1";

let cached: KeymapOverrides | null = null;
const listeners = new Set<(keymap: Keymap) => void>();

const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);

function readKeymapOverrides(): KeymapOverrides {
  if (cached) return cached;
  let overrides: KeymapOverrides = {};
  try {
    const store = pageStorage();
    migrateStorageKey(KEYMAP_KEY, store);
    const text = store?.getItem(KEYMAP_KEY);
    if (text) {
      const parsed: unknown = JSON.parse(text);
      if (isRecord(parsed)) {
        const stored = parsed as KeymapOverrides;
        overrides = migrateFrameBinding(stored);
        if (overrides !== stored) {
          try {
            store?.setItem(KEYMAP_KEY, JSON.stringify(overrides));
          } catch {
            // The migrated form is applied again on the next read.
          }
        }
      }
    }
  } catch {
    overrides = {};
  }
  cached = overrides;
  return overrides;
}

function writeKeymapOverrides(next: KeymapOverrides): void {
  cached = next;
  try {
    pageStorage()?.setItem(KEYMAP_KEY, JSON.stringify(next));
  } catch {
    // The change holds for this page; it is simply not remembered.
  }
  const keymap = getEffectiveKeymap();
  for (const listener of [...listeners]) listener(keymap);
}

export function getKeymapOverrides(): KeymapOverrides {
  return { ...readKeymapOverrides() };
}

export function getEffectiveKeymap(): Keymap {
  return mergeKeymap(DEFAULT_KEYMAP, readKeymapOverrides());
}

export function setShortcutBinding(id: string, bindings: ShortcutBindings | null): void {
  writeKeymapOverrides({ ...readKeymapOverrides(), [id]: bindings });
}

export function setShortcutBindingReplacingConflicts(id: string, binding: ShortcutBinding, conflicts: readonly string[]): void {
  const next: KeymapOverrides = { ...readKeymapOverrides() };
  for (const other of conflicts) if (other !== id) next[other] = null;
  next[id] = binding;
  writeKeymapOverrides(next);
}

export function resetShortcutBinding(id: string): void {
  const { [id]: _dropped, ...rest } = readKeymapOverrides();
  writeKeymapOverrides(rest);
}

export function resetAllShortcutBindings(): void {
  writeKeymapOverrides({});
}

export function subscribeKeymap(listener: (keymap: Keymap) => void): () => void {
  // A wrapper per subscription, so subscribing the same function twice gives two independent subscriptions.
  const entry = (keymap: Keymap) => listener(keymap);
  listeners.add(entry);
  return () => {
    listeners.delete(entry);
  };
}

/** Forgets the cached overrides and subscribers, so a test starts as a fresh page would. */
export function resetKeymapStoreForTests(): void {
  cached = null;
  listeners.clear();
}
