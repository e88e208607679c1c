// What a web card shows and where, as plain functions over its props: the address its frame may load, its
// history, its page zoom and the frame's size under the card's bar.

import type { BoardNode, WebProps } from "../../board/types";
import { effectiveWebZoom, WEB_ZOOM_VERSION, webTitleFromUrl } from "../../board/kinds/web";

export const WEB_BAR_HEIGHT = 28;
/** A page at zoom 1 shows at this share of its CSS size. */
export const WEB_PAGE_SCALE = 0.875;
export const WEB_HISTORY_LIMIT = 30;
export const WEB_ZOOM_MIN = 0.35;
export const WEB_ZOOM_MAX = 1.6;
export const WEB_MIN_SIZE = { width: 240, height: 160 };
export const WEB_FIT_SIZE = { width: 960, height: 720 };

export const REMOTE_SANDBOX = "allow-scripts allow-same-origin allow-forms allow-modals allow-popups allow-downloads";
export const LOCAL_SANDBOX = "allow-scripts allow-forms allow-modals allow-popups allow-downloads";
/** Pages may write to the clipboard and go full screen; reading the user's clipboard is not theirs to do. */
export const FRAME_PERMISSIONS = "clipboard-write; fullscreen";

/**
 * The address a remote card's frame may load: only an http(s) address with a host. A board file is outside
 * input: any other scheme (script, the program's own pages, local files) never becomes a frame's source.
 */
export function frameSource(address: string | undefined): string | null {
  if (!address || !/^https?:\/\//i.test(address.trim())) return null;
  try {
    const url = new URL(address.trim());
    return (url.protocol === "http:" || url.protocol === "https:") && url.hostname ? url.href : null;
  } catch {
    return null;
  }
}

/** The address a typed text navigates to, or null: http(s) as typed, "host.tld/path" behind "https://". */
export function navigationTarget(text: string): string | null {
  const t = text.trim();
  if (!t) return null;
  if (/^https?:\/\//i.test(t)) return t;
  if (/^[^\s/?#:]+\.[A-Za-z]{2,}(?:[/?#]\S*)?$/.test(t)) return `https://${t}`;
  return null;
}

export interface CardHistory {
  history: string[];
  index: number;
}

/** The card's history, clamped; a card without one has its address alone. */
export function cardHistory(props: WebProps): CardHistory {
  const list = Array.isArray(props.history) ? props.history.filter((h): h is string => typeof h === "string") : [];
  if (list.length === 0) return { history: props.url ? [props.url] : [], index: 0 };
  const raw = Number.isFinite(props.historyIndex) ? Math.trunc(props.historyIndex!) : list.length - 1;
  return { history: list, index: Math.min(list.length - 1, Math.max(0, raw)) };
}

/** The props that show `address`: pushed after the current entry (forward entries dropped), or moved to in place. */
export function navigatedProps(props: WebProps, address: string, push = true): Partial<WebProps> {
  const current = cardHistory(props);
  let history = current.history;
  let index = current.history.indexOf(address);
  if (push || index < 0) {
    history = [...current.history.slice(0, current.index + 1), address].slice(-WEB_HISTORY_LIMIT);
    index = history.length - 1;
  }
  return { url: address, title: webTitleFromUrl(address), history, historyIndex: index };
}

/** The props of a history step by `delta` entries, or null at either end. */
export function historyStep(props: WebProps, delta: number): Partial<WebProps> | null {
  const { history, index } = cardHistory(props);
  const next = index + delta;
  if (next < 0 || next >= history.length) return null;
  return { url: history[next], title: webTitleFromUrl(history[next]), history, historyIndex: next };
}

export function zoomedProps(props: WebProps, delta: number): Partial<WebProps> {
  const zoom = Math.round((effectiveWebZoom(props) + delta) * 100) / 100;
  return { zoom: Math.min(WEB_ZOOM_MAX, Math.max(WEB_ZOOM_MIN, zoom)), zoomVersion: WEB_ZOOM_VERSION };
}

export function zoomPercent(props: WebProps): string {
  return `${Math.round(effectiveWebZoom(props) * 100)}%`;
}

/**
 * The frame's CSS size and its scale: scaled, not resized, with the board's zoom so zooming never reloads the
 * page, and sized so that the scaled page fills the card at every page zoom (a larger page zoom lays the page
 * out narrower, as a browser's zoom does).
 */
export function frameLayout(node: Pick<BoardNode, "width" | "height">, props: WebProps, boardZoom: number) {
  const pageScale = effectiveWebZoom(props) * WEB_PAGE_SCALE;
  return {
    width: node.width / pageScale,
    height: Math.max(0, node.height - WEB_BAR_HEIGHT) / pageScale,
    scale: pageScale * boardZoom,
  };
}
