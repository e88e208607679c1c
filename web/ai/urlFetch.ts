// The page's side of the host's URL fetch: a page as text, a file as bytes, and the cancel of every fetch that
// carries a token. The host does the request; these only call it.

import { binaryReply } from "../canvas/media/imageImport";
import { command } from "../shell/commands";

export async function fetchUrlBytes(url: string, referer?: string | null, token?: string | null): Promise<Uint8Array> {
  return binaryReply(await command("fetch_url_bytes", { url, referer: referer || null, token: token || null }));
}

export function fetchUrlText(url: string, referer?: string | null, token?: string | null): Promise<string> {
  return command("fetch_url_text", { url, referer: referer || null, token: token || null });
}

export async function cancelUrlFetch(token: string): Promise<void> {
  await command("cancel_url_fetch", { token }).catch(() => {});
}
