// The desktop clipboard as the page reaches it: the host's clipboard commands inside the desktop shell, the
// browser's clipboard (where there is one) outside it.

import { isDesktopShell } from "../shell/bridge";
import { command } from "../shell/commands";
import { remove, toBytes, writeFile } from "../shell/fs";
import { join, tempDir } from "../shell/path";

const NOT_SUPPORTED = "Clipboard image not supported in this environment";

export async function getClipboardFiles(): Promise<string[]> {
  if (!isDesktopShell()) return [];
  try {
    return (await command("get_clipboard_files")) ?? [];
  } catch {
    return [];
  }
}

export async function writeTextToClipboard(text: string): Promise<void> {
  if (isDesktopShell()) {
    await command("set_clipboard_text", { text });
    return;
  }
  await navigator.clipboard?.writeText?.(text);
}

export async function getClipboardText(): Promise<string> {
  try {
    if (isDesktopShell()) return (await command("get_clipboard_text")) ?? "";
    return (await navigator.clipboard?.readText?.()) ?? "";
  } catch {
    return "";
  }
}

export async function claimClipboardImage(): Promise<number> {
  if (!isDesktopShell()) throw new Error(NOT_SUPPORTED);
  return command("claim_clipboard_image");
}

/** Hands the claim its picture through a temporary PNG file, removed again whatever the outcome. */
export async function submitClipboardPng(generation: number, png: Uint8Array): Promise<void> {
  if (!isDesktopShell()) throw new Error(NOT_SUPPORTED);
  const path = join(await tempDir(), `nookpane-clip-out-${Date.now()}-${Math.random().toString(36).slice(2, 8)}.png`);
  try {
    await writeFile(path, png);
    await command("submit_clipboard_png", { generation, path });
  } finally {
    await remove(path).catch(() => {});
  }
}

export async function cancelClipboardImage(generation: number): Promise<void> {
  if (!isDesktopShell()) return;
  await command("cancel_clipboard_image", { generation });
}

/** PNG bytes of the clipboard's image, or null when it holds none. */
export async function getClipboardPng(): Promise<Uint8Array | null> {
  try {
    if (isDesktopShell()) {
      const bytes = toBytes(await command("get_clipboard_png"));
      return bytes.length > 0 ? bytes : null;
    }
    const items = (await navigator.clipboard?.read?.()) ?? [];
    for (const item of items) {
      const type = item.types.find((t) => t.startsWith("image/"));
      if (type) return new Uint8Array(await (await item.getType(type)).arrayBuffer());
    }
    return null;
  } catch {
    return null;
  }
}
