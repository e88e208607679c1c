// Turning a dropped address into image bytes and a file name: data: and file: addresses directly, http(s)
// through the host's fetch, a web page through the picture it names for itself, and a pin-board picture
// through its largest size. Nothing here throws: a failure is a console warning and no image.

import {
  type CollectedImage,
  applySniffedImageName,
  decodeDataImageUrl,
  dibToBmp,
  extractImgSrcsFromHtml,
  fileUrlToPath,
  generatedDropName,
  normalizeDropUrl,
  pickPrimaryImageUrls,
  pushUniqueDropUrl,
  sniffImageKind,
} from "./dropParse";
import { PIN_BOARD_IMAGE_DOMAIN, PIN_BOARD_IMAGE_HOST, PIN_BOARD_REFERER, PIN_BOARD_SIZES } from "./pinBoard";
import { fetchUrlBytes, fetchUrlText } from "../ai/urlFetch";
import { isEmbeddableImagePath } from "../canvas/media/imageFormats";
import { readFile } from "../shell/fs";

export interface DropFetchOptions {
  shouldAbort?: () => boolean;
  token?: string;
}

const aborted = (o?: DropFetchOptions) => !!o?.shouldAbort?.();
const HAS_EXT = /\.[A-Za-z0-9]+$/;

function parsed(address: string): URL | null {
  try {
    return new URL(address);
  } catch {
    return null;
  }
}

function isHttp(address: string): boolean {
  return /^https?:\/\//i.test(address);
}

/** The last path segment when it has an extension, percent-decoded and cut at "?"; else the fallback. */
export function fileNameFromUrl(url: string, fallback: string): string {
  const segment = parsed(url)?.pathname.split("/").filter(Boolean).pop();
  if (!segment || !HAS_EXT.test(segment)) return fallback;
  try {
    // A decoded "/" or "\" would make the name a path.
    return decodeURIComponent(segment).split("?")[0].replace(/[/\\]/g, "_") || fallback;
  } catch {
    return fallback;
  }
}

async function loadFileUrl(url: string, options?: DropFetchOptions): Promise<CollectedImage | null> {
  try {
    const path = fileUrlToPath(url);
    if (!path) return null;
    const bytes = await readFile(path);
    if (aborted(options)) return null;
    const name = path.split(/[\\/]/).pop() || generatedDropName("png");
    const kind = sniffImageKind(bytes);
    // A file: address can come from a page; only pictures are taken, never any other file of the user's.
    if (!kind && !isEmbeddableImagePath(name)) {
      console.warn("drop URL is not an image:", url);
      return null;
    }
    if (kind === "dib") return { bytes: dibToBmp(bytes), name: HAS_EXT.test(name) ? name.replace(HAS_EXT, ".bmp") : `${name}.bmp` };
    return { bytes, name: applySniffedImageName(name, kind) };
  } catch (e) {
    console.warn("file:// drop read failed:", e);
    return null;
  }
}

async function loadHttpUrl(url: string, referer: string | undefined, options?: DropFetchOptions): Promise<CollectedImage | null> {
  let bytes: Uint8Array;
  try {
    bytes = await fetchUrlBytes(url, referer, options?.token);
  } catch (e) {
    console.warn("http(s) drop fetch failed:", e);
    return null;
  }
  if (aborted(options)) return null;
  const kind = sniffImageKind(bytes);
  if (!kind && !isEmbeddableImagePath(url)) {
    console.warn("drop URL is not an image:", url);
    return null;
  }
  let name = applySniffedImageName(fileNameFromUrl(url, generatedDropName("png")), kind);
  if (kind && !HAS_EXT.test(name)) name = generatedDropName(kind);
  return { bytes, name };
}

export async function loadDroppedUrlAsImage(url: string, referer?: string, options?: DropFetchOptions): Promise<CollectedImage | null> {
  if (aborted(options)) return null;
  if (/^data:/i.test(url)) {
    const image = decodeDataImageUrl(url);
    return image && { bytes: image.bytes, name: applySniffedImageName(image.name, sniffImageKind(image.bytes)) };
  }
  if (/^file:/i.test(url)) return loadFileUrl(url, options);
  if (/^https?:/i.test(url)) return loadHttpUrl(url, referer, options);
  return null;
}

/** The og:image, og:image:secure_url and twitter:image of the page's meta elements, then its image references. */
export function extractPageImageUrls(html: string): string[] {
  const out: string[] = [];
  for (const tag of html.match(/<meta\b[^>]*>/gi) ?? []) {
    if (!/\b(?:property|name)\s*=\s*(["'])(?:og:image(?::secure_url)?|twitter:image)\1/i.test(tag)) continue;
    const content = /\bcontent\s*=\s*(?:"([^"]*)"|'([^']*)')/i.exec(tag);
    if (content) pushUniqueDropUrl(out, content[1] ?? content[2]);
  }
  for (const url of extractImgSrcsFromHtml(html)) pushUniqueDropUrl(out, url);
  return out;
}

function isIpv4InLocalRange(host: string): boolean {
  const parts = host.split(".").map(Number);
  if (parts.length !== 4 || parts.some((p) => !Number.isInteger(p) || p < 0 || p > 255)) return false;
  const [a, b] = parts;
  return a === 0 || a === 10 || a === 127 || (a === 169 && b === 254) || (a === 172 && b >= 16 && b <= 31) ||
    (a === 192 && b === 168) || (a === 100 && b >= 64 && b <= 127);
}

/** Hosts of this machine and of the local network: loopback, private and link-local ranges, single-label names. */
export function isLocalNetworkHost(hostname: string): boolean {
  const host = hostname.toLowerCase().replace(/\.$/, "");
  if (host.startsWith("[")) {
    const v6 = host.slice(1, -1);
    const mapped = /^::ffff:(\d+\.\d+\.\d+\.\d+)$/.exec(v6);
    if (mapped) return isIpv4InLocalRange(mapped[1]);
    return v6 === "::1" || v6 === "::" || /^f[cd]/.test(v6) || /^fe[89ab]/.test(v6) || v6.startsWith("::ffff:");
  }
  if (isIpv4InLocalRange(host)) return true;
  return !host.includes(".") || /\.(localhost|local|internal|lan|home\.arpa)$/.test(host);
}

/**
 * Whether an address that a fetched page names may be fetched: the page decides what the host requests, so it
 * may reach only the public web, unless the page itself came from the local network.
 */
export function mayFetchForPage(address: string, pageUrl: string): boolean {
  if (/^data:image\//i.test(address)) return true;
  if (!isHttp(address)) return false;
  const target = parsed(address);
  if (!target) return false;
  if (!isLocalNetworkHost(target.hostname)) return true;
  const page = parsed(pageUrl);
  return !!page && isLocalNetworkHost(page.hostname);
}

/** The one picture that stands for the page, from its own text; an empty list when there is none. */
export async function imageUrlsFromPage(
  pageUrl: string,
  options: DropFetchOptions & { referer?: string } = {},
): Promise<string[]> {
  const address = normalizeDropUrl(pageUrl);
  if (!isHttp(address)) return [];
  if (aborted(options)) return [];
  try {
    const origin = parsed(address)?.origin;
    const page = await fetchUrlText(address, options.referer || (origin ? `${origin}/` : undefined), options.token);
    if (aborted(options)) return [];
    const candidates = extractPageImageUrls(page).filter((u) => mayFetchForPage(u, address));
    return pickPrimaryImageUrls(candidates, page, 1);
  } catch (e) {
    console.warn("drop page fetch failed:", e);
    return [];
  }
}

const PIN_IMAGE_PATH = /^https?:\/\/([^/?#]+)\/([^/?#]+)\/([0-9a-f]{2})\/([0-9a-f]{2})\/([0-9a-f]{2})\/([^/?#]+)$/i;

/** The other sizes of a pin-board picture, largest first; an empty list for any other address. */
export function pinBoardFullSizeCandidates(url: string): string[] {
  const m = PIN_IMAGE_PATH.exec(url.trim());
  if (!m || m[1].toLowerCase() !== PIN_BOARD_IMAGE_HOST || !/^(originals|\d+x\d*)$/i.test(m[2])) return [];
  const own = m[2].toLowerCase();
  const tail = m.slice(3, 7).join("/");
  return PIN_BOARD_SIZES.filter((s) => s !== own).map((s) => `https://${PIN_BOARD_IMAGE_HOST}/${s}/${tail}`);
}

const isGifAddress = (url: string) => /\.gif(\?|$)/i.test(url);

export function gifVariantUrl(url: string): string | null {
  if (isGifAddress(url)) return null;
  const replaced = url.replace(/\.(jpe?g|png|webp)(?=\?|$)/i, ".gif");
  return replaced === url ? null : replaced;
}

export function pinBoardUpgradeUrls(urls: string[], preferGif: boolean): string[] {
  const out: string[] = [];
  const add = (u: string | null) => {
    if (u && !out.includes(u)) out.push(u);
  };
  for (const url of urls) {
    for (const candidate of pinBoardFullSizeCandidates(url)) {
      if (preferGif) add(gifVariantUrl(candidate));
      add(candidate);
    }
  }
  return out;
}

/** The largest size of a pin-board picture that beats what the caller has, tried one address at a time. */
export async function fetchSharperPinBoardImage(
  urls: string[],
  currentSize = 0,
  referer: string = PIN_BOARD_REFERER,
  options: DropFetchOptions & { preferGif?: boolean; currentIsGif?: boolean } = {},
): Promise<CollectedImage | null> {
  const preferGif = options.preferGif ?? urls.some(isGifAddress);
  let bestGif: CollectedImage | null = null;
  let bestStill: CollectedImage | null = null;
  for (const url of pinBoardUpgradeUrls(urls, preferGif)) {
    if (aborted(options)) return null;
    const image = await loadDroppedUrlAsImage(url, referer, { shouldAbort: options.shouldAbort, token: options.token });
    if (!image) continue;
    if (aborted(options)) return null;
    const kind = sniffImageKind(image.bytes);
    if (!kind || kind === "dib") continue;
    if (kind === "gif") {
      if (!bestGif || image.bytes.length > bestGif.bytes.length) bestGif = image;
      if (/\/originals\//i.test(url) && image.bytes.length > 2048) break;
    } else if (!bestStill || image.bytes.length > bestStill.bytes.length) {
      bestStill = image;
    }
  }
  if (preferGif && bestGif) return options.currentIsGif && bestGif.bytes.length <= currentSize ? null : bestGif;
  return bestStill && bestStill.bytes.length > Math.max(currentSize, 4096) ? bestStill : null;
}

/** The origin of the first dropped web address off the pin-board image hosts, else of the page's base element. */
export function dropReferer(urls: string[], html: string): string | null {
  for (const url of urls) {
    if (!isHttp(url)) continue;
    const u = parsed(url);
    if (u && !u.hostname.toLowerCase().endsWith(PIN_BOARD_IMAGE_DOMAIN)) return `${u.origin}/`;
  }
  const base = /<base\b[^>]*\bhref\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s>]+))/i.exec(html);
  const href = base ? (base[1] ?? base[2] ?? base[3]) : "";
  const u = /^https?:/i.test(href) ? parsed(href) : null;
  return u ? `${u.origin}/` : null;
}

export function pinBoardReferer(urls: string[]): string | null {
  return urls.some((u) => u.toLowerCase().includes(`${PIN_BOARD_IMAGE_DOMAIN}/`)) ? PIN_BOARD_REFERER : null;
}
