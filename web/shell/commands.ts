// The thirty host commands: their named arguments and replies, and one typed way to call them. Records keep
// the host's key names (`png_path`, `has_history`, `apiKey`) as they travel.

import type { AssetInfo, BoardIndex, BoardSaveArgs, BoardSaveResult } from "../board/fileHost";
import { Channel, invoke } from "./bridge";

export interface DesignThumbnail {
  png_path: string;
  width: number;
  height: number;
  kind: "psd-thumb" | "psd" | "zip-preview" | "shell";
}

export interface AiChatRequest {
  url: string;
  apiKey: string;
  bodyJson: string;
}

export interface AiChatResult {
  text: string;
  model: string;
}

export interface AgentLaunchDefaults {
  program: string;
  args: string[];
  env: [string, string][];
  cwd: string | null;
}

export interface AgentLogEntry {
  path: string;
  sessionId: string;
  cwd: string;
  createdAt: number;
  modifiedAt: number;
  size: number;
}

export interface AgentLine {
  id: string;
  stream: "stdout" | "stderr" | "exit";
  /** One output line without its line end; for "exit" the exit code or "killed". */
  line: string;
}

/** Payload of the "nookpane-native-drop" event. */
export interface NativeDropPayload {
  x: number;
  y: number;
  paths: string[];
  imagePaths: string[];
  urls: string[];
}

export const NATIVE_DROP_EVENT = "nookpane-native-drop";

/** Where a drag from another program is while it moves over the window; "leave" when it left or was dropped. */
export interface NativeDragPayload {
  phase: "over" | "leave";
  x: number;
  y: number;
  /** Whether it may carry files or folders (its contents are not read before the drop). */
  files: boolean;
}

export const NATIVE_DRAG_EVENT = "nookpane-native-drag";

type NoArgs = Record<string, never>;
interface FetchArgs {
  url: string;
  referer?: string | null;
  token?: string | null;
}

/** Arguments and reply of every command. Optional keys may be left out or sent as null. */
export interface Commands {
  install_kind: { args: NoArgs; reply: "installed" | "portable" };
  open_external_url: { args: { url: string; newTab?: boolean | null }; reply: null };
  perf_save_report: { args: { name: string; contents: string }; reply: string };
  begin_window_drag: { args: NoArgs; reply: null };
  /** The PNG file's byte values. */
  get_file_icon: { args: { path: string }; reply: number[] };
  set_clipboard_text: { args: { text: string }; reply: null };
  get_clipboard_text: { args: NoArgs; reply: string };
  set_clipboard_files: { args: { paths: string[] }; reply: null };
  get_clipboard_files: { args: NoArgs; reply: string[] };
  set_clipboard_png: { args: { path: string }; reply: null };
  /** PNG bytes; empty when the clipboard holds no image. */
  get_clipboard_png: { args: NoArgs; reply: ArrayBuffer };
  claim_clipboard_image: { args: NoArgs; reply: number };
  submit_clipboard_png: { args: { generation: number; path: string }; reply: null };
  cancel_clipboard_image: { args: { generation: number }; reply: null };
  board_zip_save: { args: BoardSaveArgs; reply: BoardSaveResult };
  board_zip_index: { args: { path: string }; reply: BoardIndex };
  board_zip_asset: { args: { path: string; name: string }; reply: ArrayBuffer };
  /** Null when no way of making a preview worked. */
  design_thumbnail: { args: { path: string; maxEdge?: number | null }; reply: DesignThumbnail | null };
  rasterize_image_file: { args: { path: string; hintExt?: string | null }; reply: ArrayBuffer };
  fetch_url_bytes: { args: FetchArgs; reply: ArrayBuffer };
  fetch_url_text: { args: FetchArgs; reply: string };
  cancel_url_fetch: { args: { token: string }; reply: null };
  ai_chat_completions: { args: { request: AiChatRequest }; reply: string };
  /** Each text delta arrives on `onEvent` as one string, in order, before the reply. */
  ai_chat_completions_stream: { args: { request: AiChatRequest; onEvent: Channel<string> }; reply: AiChatResult };
  agent_launch_defaults: { args: NoArgs; reply: AgentLaunchDefaults };
  agent_session_open: {
    args: {
      id: string;
      program: string;
      args: string[];
      cwd?: string | null;
      env?: [string, string][] | null;
      onLine: Channel<AgentLine>;
    };
    reply: null;
  };
  agent_session_write: { args: { id: string; data: string }; reply: null };
  agent_session_kill: { args: { id: string }; reply: null };
  agent_session_logs: { args: NoArgs; reply: AgentLogEntry[] };
  agent_session_read: { args: { path: string }; reply: string };
}

export type CommandName = keyof Commands;
export type CommandArgs<K extends CommandName> = Commands[K]["args"];
export type CommandReply<K extends CommandName> = Commands[K]["reply"];

/** Calls one of the thirty host commands with its typed arguments. */
export function command<K extends CommandName>(
  name: K,
  ...args: CommandArgs<K> extends NoArgs ? [] : [CommandArgs<K>]
): Promise<CommandReply<K>> {
  return invoke<CommandReply<K>>(name, (args[0] ?? {}) as Record<string, unknown>);
}
