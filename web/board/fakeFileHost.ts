// An in-memory stand-in for the desktop shell's file access, for tests of opening and saving. Paths are
// plain "/" strings; every write bumps a clock so modification times change like on a disk.

import type { BoardFileHost, DirEntry, FileStat } from "./fileHost";
import { parentFolder } from "./boardPaths";

type CommandHandler = (args: Record<string, unknown>) => unknown;

export class FakeFileHost implements BoardFileHost {
  files = new Map<string, { bytes: Uint8Array; mtime: number }>();
  dirs = new Set<string>(["/", "/tmp"]);
  links = new Set<string>();
  /** Sizes reported by stat in place of the real length (to fake large files). */
  reportedSize = new Map<string, number>();
  calls: Array<{ command: string; args: Record<string, unknown> }> = [];
  commands = new Map<string, CommandHandler>();
  renames: Array<[string, string]> = [];
  private clock = 1_000;

  put(path: string, bytes: Uint8Array | string): void {
    this.mkdirs(parentFolder(path));
    const data = typeof bytes === "string" ? new TextEncoder().encode(bytes) : bytes;
    this.files.set(path, { bytes: data, mtime: ++this.clock });
  }

  get(path: string): Uint8Array | undefined {
    return this.files.get(path)?.bytes;
  }

  private mkdirs(path: string): void {
    for (let p = path; p && !this.dirs.has(p); p = parentFolder(p)) this.dirs.add(p);
  }

  async invoke(command: string, args: Record<string, unknown>): Promise<unknown> {
    this.calls.push({ command, args });
    const handler = this.commands.get(command);
    if (!handler) throw new Error(`Command ${command} not found`);
    return handler(args);
  }

  /** Paths read whole, in order. */
  wholeReads: string[] = [];

  async readFile(path: string): Promise<Uint8Array> {
    this.wholeReads.push(path);
    const f = this.files.get(path);
    if (!f) throw new Error(`read ${path}: No such file or directory`);
    return f.bytes.slice();
  }

  async readFileHead(path: string, n: number): Promise<Uint8Array> {
    const f = this.files.get(path);
    if (!f) throw new Error(`read ${path}: No such file or directory`);
    return f.bytes.slice(0, n);
  }

  async writeFile(path: string, bytes: Uint8Array, options?: { createNew?: boolean }): Promise<void> {
    if (!this.dirs.has(parentFolder(path))) throw new Error(`write ${path}: No such file or directory`);
    if (options?.createNew && this.taken(path)) throw new Error(`write file ${path}: File exists`);
    this.files.set(path, { bytes: bytes.slice(), mtime: ++this.clock });
  }

  async rename(from: string, to: string, options?: { noReplace?: boolean }): Promise<void> {
    const f = this.files.get(from);
    if (!f) throw new Error(`rename ${from}: No such file or directory`);
    if (options?.noReplace && this.taken(to)) throw new Error(`rename ${from} to ${to}: File exists`);
    this.renames.push([from, to]);
    this.files.delete(from);
    this.files.set(to, f);
  }

  private taken(path: string): boolean {
    return this.files.has(path) || this.dirs.has(path);
  }

  async remove(path: string, recursive = false): Promise<void> {
    if (this.files.delete(path)) return;
    if (!this.dirs.has(path)) throw new Error(`remove ${path}: No such file or directory`);
    const inside = [...this.files.keys(), ...this.dirs].filter((p) => p.startsWith(path + "/"));
    if (inside.length && !recursive) throw new Error(`remove ${path}: Directory not empty`);
    for (const p of inside) {
      this.files.delete(p);
      this.dirs.delete(p);
    }
    this.dirs.delete(path);
  }

  async exists(path: string): Promise<boolean> {
    return this.files.has(path) || this.dirs.has(path);
  }

  async stat(path: string): Promise<FileStat> {
    const f = this.files.get(path);
    if (f) {
      const size = this.reportedSize.get(path) ?? f.bytes.length;
      return { size, mtime: f.mtime, isFile: true, isDirectory: false };
    }
    if (this.dirs.has(path)) return { size: 0, mtime: null, isFile: false, isDirectory: true };
    throw new Error(`stat ${path}: No such file or directory`);
  }

  async readDir(path: string): Promise<DirEntry[]> {
    if (!this.dirs.has(path)) throw new Error(`read_dir ${path}: No such file or directory`);
    const prefix = path.endsWith("/") ? path : path + "/";
    const names = new Map<string, DirEntry>();
    for (const d of this.dirs) {
      if (d.startsWith(prefix) && d !== path && !d.slice(prefix.length).includes("/")) {
        const name = d.slice(prefix.length);
        names.set(name, { name, isFile: false, isDirectory: true, isSymlink: this.links.has(d) });
      }
    }
    for (const f of this.files.keys()) {
      if (f.startsWith(prefix) && !f.slice(prefix.length).includes("/")) {
        const name = f.slice(prefix.length);
        names.set(name, { name, isFile: true, isDirectory: false, isSymlink: this.links.has(f) });
      }
    }
    return [...names.values()].sort((a, b) => (a.name < b.name ? -1 : 1));
  }

  async mkdir(path: string): Promise<void> {
    this.mkdirs(path);
  }

  async tempDir(): Promise<string> {
    return "/tmp";
  }

  dialogAnswer: string | null = null;
  async openDialog(): Promise<string | null> {
    return this.dialogAnswer;
  }
  async saveDialog(): Promise<string | null> {
    return this.dialogAnswer;
  }

  commandCalls(command: string): Array<Record<string, unknown>> {
    return this.calls.filter((c) => c.command === command).map((c) => c.args);
  }
}
