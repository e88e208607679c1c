// The shell's file-system plug-in. Every path must be absolute and inside the folders the host allows (home,
// the user folders, the program's profile and temporary folder, mounted drives, and whatever the user picked in
// a file dialog); calls reject with the host's error text otherwise.

import { Channel, invoke } from "./bridge";

export interface FileInfo {
  size: number;
  /** Last change, or null when the file system does not record it. */
  mtime: Date | null;
  isDirectory: boolean;
  isFile: boolean;
}

export interface DirEntry {
  name: string;
  isDirectory: boolean;
  isFile: boolean;
  isSymlink: boolean;
}

export interface WatchEvent {
  /** The changed paths of one quiet period, each once. */
  paths: string[];
}

export interface WatchOptions {
  /** Changes are gathered for this long and reported together (milliseconds, at most 60000). */
  delayMs?: number;
  /** Also watch every folder below, including ones made later. */
  recursive?: boolean;
}

export type UnwatchFn = () => Promise<void>;

export function toBytes(reply: unknown): Uint8Array {
  if (reply instanceof Uint8Array) return reply;
  if (reply instanceof ArrayBuffer) return new Uint8Array(reply);
  if (ArrayBuffer.isView(reply)) return new Uint8Array(reply.buffer, reply.byteOffset, reply.byteLength);
  if (Array.isArray(reply)) return Uint8Array.from(reply as number[]);
  throw new Error("expected bytes from the host");
}

export async function readFile(path: string): Promise<Uint8Array> {
  return toBytes(await invoke("plugin:fs|read_file", { path }));
}

/** Creates or replaces the file; a failed write leaves the old content in place. */
export async function writeFile(path: string, bytes: Uint8Array | ArrayBuffer): Promise<void> {
  await invoke("plugin:fs|write_file", { path }, { payload: bytes });
}

/** UTF-8; bytes that are not UTF-8 become U+FFFD. */
export async function readTextFile(path: string): Promise<string> {
  return new TextDecoder("utf-8").decode(toBytes(await invoke("plugin:fs|read_text_file", { path })));
}

export async function writeTextFile(path: string, contents: string): Promise<void> {
  await invoke("plugin:fs|write_text_file", { path, contents });
}

export async function exists(path: string): Promise<boolean> {
  return (await invoke<boolean>("plugin:fs|exists", { path })) === true;
}

export async function stat(path: string): Promise<FileInfo> {
  const s = await invoke<{ size: number; mtime: number | null; isDirectory: boolean; isFile: boolean }>(
    "plugin:fs|stat",
    { path },
  );
  return { size: s.size, mtime: s.mtime === null ? null : new Date(s.mtime), isDirectory: s.isDirectory, isFile: s.isFile };
}

export function readDir(path: string): Promise<DirEntry[]> {
  return invoke<DirEntry[]>("plugin:fs|read_dir", { path });
}

export async function mkdir(path: string, options: { recursive?: boolean } = {}): Promise<void> {
  await invoke("plugin:fs|mkdir", { path, recursive: options.recursive === true });
}

/** A folder that is not empty needs `recursive`. A link is removed, never what it points to. */
export async function remove(path: string, options: { recursive?: boolean } = {}): Promise<void> {
  await invoke("plugin:fs|remove", { path, recursive: options.recursive === true });
}

export async function rename(oldPath: string, newPath: string): Promise<void> {
  await invoke("plugin:fs|rename", { oldPath, newPath });
}

export async function copyFile(fromPath: string, toPath: string): Promise<void> {
  await invoke("plugin:fs|copy_file", { fromPath, toPath });
}

/** Watches files or folders; resolves to a function that stops watching. */
export async function watch(
  paths: string | string[],
  onChange: (event: WatchEvent) => void,
  options: WatchOptions = {},
): Promise<UnwatchFn> {
  const channel = new Channel<WatchEvent>((event) => onChange(event));
  let rid: number;
  try {
    rid = await invoke<number>("plugin:fs|watch", {
      paths: typeof paths === "string" ? [paths] : paths,
      delayMs: Math.max(0, Math.round(options.delayMs ?? 0)),
      recursive: options.recursive === true,
      onEvent: channel,
    });
  } catch (error) {
    channel.close();
    throw error;
  }
  let stopped = false;
  return async () => {
    if (stopped) return;
    stopped = true;
    channel.close();
    await invoke("plugin:fs|unwatch", { rid });
  };
}
