// What a drop the page itself receives carries: the addresses of its data types and the pictures among its
// files, addresses and HTML, ready to be embedded.

import {
  type CollectedImage,
  isGifImage,
  isGifUrl,
  isLikelyImageUrl,
  normalizeDropUrl,
  parseDownloadUrlLine,
  parseUriList,
  pickPrimaryImageUrls,
  pushUniqueDropUrl,
  extractImgSrcsFromHtml,
} from "./dropParse";
import { droppedFileKey, mayBeImageFile, readDroppedImageFile } from "./dropFiles";
import { PIN_BOARD_REFERER } from "./pinBoard";
import {
  type DropFetchOptions,
  dropReferer,
  fetchSharperPinBoardImage,
  imageUrlsFromPage,
  loadDroppedUrlAsImage,
  pinBoardReferer,
} from "./dropWebImages";
import { type DroppedTransfer, asTransfer } from "./boardDrop";

export interface GatheredUrls {
  urls: string[];
  pageUrl: string | null;
  html: string;
  uriListCount: number;
}

export function gatherDropUrls(dt: DataTransfer | DroppedTransfer): GatheredUrls {
  const t = asTransfer(dt);
  const html = t.getData("text/html") || t.getData("text/cfhtml") || "";
  const all: string[] = [];
  const uriList = parseUriList(t.getData("text/uri-list")).map(normalizeDropUrl).filter(Boolean);
  for (const url of uriList) all.push(url);
  const isAddress = (word: string) => /^(https?:|file:|data:)/i.test(word);
  for (const type of ["DownloadURL", "downloadurl", "text/x-moz-url", "text/x-moz-url-data"]) {
    for (const line of t.getData(type).split(/\r?\n/).map((l) => l.trim()).filter(Boolean)) {
      const download = parseDownloadUrlLine(line);
      if (download) pushUniqueDropUrl(all, download);
      const first = normalizeDropUrl(line.split(/\s+/)[0]);
      if (isAddress(first)) pushUniqueDropUrl(all, first);
    }
  }
  // HTML is the dragged page's word: it may name pictures on the web, not the user's own files.
  if (html) for (const src of extractImgSrcsFromHtml(html)) if (!/^file:/i.test(src)) pushUniqueDropUrl(all, src);
  const plain = normalizeDropUrl(t.getData("text/plain"));
  if (/^(https?:|file:|data:image\/)/i.test(plain) && !plain.includes("\n")) pushUniqueDropUrl(all, plain);
  const pageUrl = all.find((u) => /^https?:\/\//i.test(u) && !isLikelyImageUrl(u)) ?? null;
  return { urls: pickPrimaryImageUrls(all, html, uriList.length), pageUrl, html, uriListCount: uriList.length };
}

export interface CollectedDrop {
  images: CollectedImage[];
  /** name + ":" + size of each File that was read as a picture. */
  consumedFileKeys: Set<string>;
}

const originOf = (address: string): string | null => {
  try {
    return `${new URL(address).origin}/`;
  } catch {
    return null;
  }
};

/** Pictures of a drop: its files, else what its addresses or page name, preferring the largest and animated. */
export async function collectDroppedImages(
  dt: DataTransfer | DroppedTransfer,
  options: { shouldAbort?: () => boolean; token?: string } = {},
): Promise<CollectedDrop> {
  const t = asTransfer(dt);
  const images: CollectedImage[] = [];
  const consumedFileKeys = new Set<string>();
  const result = () => ({ images, consumedFileKeys });
  const aborted = () => !!options.shouldAbort?.();
  const fetchOptions: DropFetchOptions = { shouldAbort: options.shouldAbort, token: options.token };

  // The same picture can come as a file and as an item's file: its length and three of its bytes tell.
  const prints = new Set<string>();
  const add = (image: CollectedImage) => {
    const b = image.bytes;
    const print = [b.length, b[0] ?? 0, b[Math.min(16, b.length - 1)] ?? 0, b[b.length - 1] ?? 0].join(":");
    if (prints.has(print)) return;
    prints.add(print);
    images.push(image);
  };

  for (const file of [...t.files, ...t.itemFiles]) {
    if (aborted()) return result();
    if (!mayBeImageFile(file)) continue;
    const image = await readDroppedImageFile(file);
    if (!image) continue;
    add(image);
    consumedFileKeys.add(droppedFileKey(file));
  }

  if (aborted()) return result();
  const { urls, pageUrl, html } = gatherDropUrls(t);
  let addresses = urls;
  if (pageUrl && !addresses.some(isLikelyImageUrl)) {
    const found = await imageUrlsFromPage(pageUrl, { ...fetchOptions, referer: originOf(pageUrl) ?? undefined });
    if (found.length) addresses = found;
  }

  const referer = dropReferer(addresses, html) ?? pinBoardReferer(addresses) ?? (pageUrl ? originOf(pageUrl) : null);
  const loadable = addresses.filter((a) => !/^(javascript|blob):/i.test(a));
  const gifUrls = loadable.filter(isGifUrl);
  const haveGif = images.some(isGifImage);
  const largest = images.reduce((m, i) => Math.max(m, i.bytes.length), 0);
  const sharper = await fetchSharperPinBoardImage(addresses, largest, referer ?? PIN_BOARD_REFERER, {
    ...fetchOptions,
    preferGif: haveGif || gifUrls.length > 0,
    currentIsGif: haveGif,
  });
  if (aborted()) return result();
  if (sharper) {
    images.splice(0, images.length, sharper);
    return result();
  }

  if (!haveGif) {
    for (const url of gifUrls) {
      if (aborted()) return result();
      const image = await loadDroppedUrlAsImage(url, referer ?? undefined, fetchOptions);
      if (aborted()) return result();
      if (image && isGifImage(image)) {
        images.splice(0, images.length, image);
        return result();
      }
    }
  }
  if (images.length) return result();

  for (const url of loadable) {
    if (aborted()) return result();
    const image = await loadDroppedUrlAsImage(url, referer ?? undefined, fetchOptions);
    if (aborted()) return result();
    if (image) add(image);
  }
  return result();
}
