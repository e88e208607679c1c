// Opening addresses and files with the desktop's own programs.

import { invoke, isDesktopShell } from "./bridge";

/** Opens a web address (or mail / telephone address) in the system browser; used by web cards and links. */
export async function onOpenLink(url: string): Promise<void> {
  await invoke("open_external_url", { url });
}

const OPENABLE = /^(https?:|mailto:|tel:)/i;

/** Web, mail and telephone addresses: the only ones a link on a board may open. */
export function isOpenableUrl(url: string): boolean {
  return OPENABLE.test(url.trim());
}

/**
 * http, https, mailto and tel only. The host refuses anything else as well; refusing it here first keeps an
 * address from a board file (a `file:` path, another program's scheme) from ever leaving the page.
 */
export async function openUrl(url: string): Promise<void> {
  if (!isOpenableUrl(url)) throw new Error(`not a web, mail or telephone address: ${url.slice(0, 80)}`);
  await invoke("plugin:opener|open_url", { url: url.trim() });
}

/** Opens a file or folder with the desktop's default program for it. */
export async function openLocalPath(path: string): Promise<void> {
  if (!isDesktopShell()) throw new Error("Open local path requires the desktop app");
  await invoke("plugin:opener|open_path", { path });
}

/** Shows the file selected in the desktop's file manager (its folder when no file manager answers). */
export async function revealLocalPath(path: string): Promise<void> {
  if (!isDesktopShell()) throw new Error("Reveal local path requires the desktop app");
  await invoke("plugin:opener|reveal_item_in_dir", { paths: [path] });
}

/**
 * A primary click on a link that would open a new tab (target "_blank", or Ctrl or Shift held; not with Meta or
 * Alt, and not when the page already handled it) to a web, mail or telephone address goes to the system browser
 * instead of a new web view. Returns the function that removes the handler.
 */
export function installOpenerLinkHandling(doc: Document = document): () => void {
  const onClick = (event: MouseEvent) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const start = event.target as Element | null;
    const link = start && typeof start.closest === "function" ? start.closest("a[href]") : null;
    if (!link) return;
    const href = (link as HTMLAnchorElement).href || link.getAttribute("href") || "";
    if (!isOpenableUrl(href)) return;
    const newTab = (link.getAttribute("target") ?? "").toLowerCase() === "_blank" || event.ctrlKey || event.shiftKey;
    if (!newTab || !isDesktopShell()) return;
    event.preventDefault();
    openUrl(href).catch((error) => console.warn("[nookpane] opening a link failed", error));
  };
  doc.addEventListener("click", onClick);
  return () => doc.removeEventListener("click", onClick);
}

/**
 * Opens a web address in the system browser: through the host's own command, else through the opener plug-in.
 * Outside the desktop program, a new browser window without access back to this page.
 */
export async function openExternalUrl(url: string): Promise<void> {
  if (!isDesktopShell()) {
    window.open(url, "_blank", "noopener,noreferrer");
    return;
  }
  try {
    await invoke("open_external_url", { url });
  } catch (error) {
    console.warn("open_external_url unavailable, using opener plugin:", error);
    await openUrl(url);
  }
}
