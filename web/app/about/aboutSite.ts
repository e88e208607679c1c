// The product's web site, offered by the About dialog.

import { BRAND_DOMAIN } from "../../settings/messages";
import { invoke, isDesktopShell } from "../../shell/bridge";
import { openExternalUrl } from "../../shell/opener";

export const ABOUT_SITE_URL = `https://${BRAND_DOMAIN}`;

/** Opens the site; a failure tries the plain opener once more, and the toast says how it went. */
export async function openAboutSite(toast: (messageKey: string, tone?: "error") => void): Promise<void> {
  try {
    if (isDesktopShell()) await invoke("open_external_url", { url: ABOUT_SITE_URL, newTab: true });
    else window.open(ABOUT_SITE_URL, "_blank", "noopener,noreferrer");
    toast("about.opened");
    return;
  } catch (error) {
    console.warn("open about site failed:", error);
  }
  try {
    await openExternalUrl(ABOUT_SITE_URL);
    toast("about.opened");
  } catch {
    toast("about.openFailed", "error");
  }
}
