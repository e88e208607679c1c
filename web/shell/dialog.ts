// Native file choosers and message boxes. Every file or folder the user picks becomes reachable through the fs
// plug-in for the rest of the run.

import { invoke } from "./bridge";

export interface DialogFilter {
  name: string;
  /** Without the dot ("png"); matched whatever the file's letter case. "*" matches every file. */
  extensions: string[];
}

export interface OpenOptions {
  multiple?: boolean;
  directory?: boolean;
  filters?: DialogFilter[];
  defaultPath?: string;
  title?: string;
}

export interface SaveOptions {
  defaultPath?: string;
  filters?: DialogFilter[];
  title?: string;
}

export interface MessageOptions {
  title?: string;
  kind?: "info" | "warning" | "error";
  buttons?: "ok" | "okCancel" | "yesNo";
}

/** A path, a list of paths (`multiple`), or null when the user cancelled. */
export function open(options: OpenOptions & { multiple: true }): Promise<string[] | null>;
export function open(options?: OpenOptions): Promise<string | null>;
export function open(options: OpenOptions = {}): Promise<string | string[] | null> {
  return invoke<string | string[] | null>("plugin:dialog|open", { ...options });
}

export function save(options: SaveOptions = {}): Promise<string | null> {
  return invoke<string | null>("plugin:dialog|save", { ...options });
}

/** True when the user chose OK or Yes. */
export async function message(text: string, options: MessageOptions = {}): Promise<boolean> {
  return (await invoke<boolean>("plugin:dialog|message", { message: text, ...options })) === true;
}
