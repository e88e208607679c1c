// Board-file access inside the desktop program: the shell's fs, path and dialog plug-ins and its commands.

import type { BoardFileHost, DialogFilter, DirEntry, FileStat } from "../board/fileHost";
import { invoke } from "./bridge";

function toBytes(reply: unknown): Uint8Array {
  if (reply instanceof Uint8Array) return reply;
  if (reply instanceof ArrayBuffer) return new Uint8Array(reply);
  if (Array.isArray(reply)) return Uint8Array.from(reply as number[]);
  throw new Error("expected bytes from the host");
}

export function createShellFileHost(): BoardFileHost {
  return {
    invoke: (command, args) => invoke(command, args),
    readFile: async (path) => toBytes(await invoke("plugin:fs|read_file", { path })),
    readFileHead: async (path, n) => toBytes(await invoke("plugin:fs|read_file", { path, offset: 0, length: n })),
    writeFile: async (path, bytes, options) => {
      await invoke("plugin:fs|write_file", { path, ...(options?.createNew ? { createNew: true } : {}) }, { payload: bytes });
    },
    rename: async (from, to, options) => {
      await invoke("plugin:fs|rename", { oldPath: from, newPath: to, ...(options?.noReplace ? { noReplace: true } : {}) });
    },
    releaseLock: (lockPath) => invoke<"removed" | "kept" | "absent">("plugin:fs|release_lock", { path: lockPath }),
    remove: async (path, recursive = false) => {
      await invoke("plugin:fs|remove", { path, recursive });
    },
    exists: async (path) => (await invoke<boolean>("plugin:fs|exists", { path })) === true,
    stat: async (path) => {
      const s = await invoke<{ size: number; mtime: number | null; isFile: boolean; isDirectory: boolean }>(
        "plugin:fs|stat",
        { path },
      );
      return { size: s.size, mtime: s.mtime, isFile: s.isFile, isDirectory: s.isDirectory } satisfies FileStat;
    },
    readDir: (path) => invoke<DirEntry[]>("plugin:fs|read_dir", { path }),
    mkdir: async (path, recursive = false) => {
      await invoke("plugin:fs|mkdir", { path, recursive });
    },
    tempDir: () => invoke<string>("plugin:path|resolve_directory", { directory: "temp" }),
    openDialog: (options: { directory: boolean; filters?: DialogFilter[] }) =>
      invoke<string | null>("plugin:dialog|open", {
        directory: options.directory,
        multiple: false,
        ...(options.filters ? { filters: options.filters } : {}),
      }),
    saveDialog: (options: { defaultPath: string; filters: DialogFilter[] }) =>
      invoke<string | null>("plugin:dialog|save", { defaultPath: options.defaultPath, filters: options.filters }),
  };
}
