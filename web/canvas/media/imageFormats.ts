// The embeddable image formats: extension → MIME type, and whether import sends the bytes to the host's
// decoder first (formats the web view does not decode itself).

const PAGE: [string[], string][] = [
  [["png"], "image/png"],
  [["jpg", "jpeg", "jpe", "jfif"], "image/jpeg"],
  [["gif"], "image/gif"],
  [["webp"], "image/webp"],
  [["bmp", "dib"], "image/bmp"],
  [["ico"], "image/x-icon"],
  [["avif"], "image/avif"],
  [["tga", "targa"], "image/x-tga"],
  [["svg", "svgz"], "image/svg+xml"],
];

const HOST: [string[], string][] = [
  [["tif", "tiff"], "image/tiff"],
  [["heic"], "image/heic"],
  [["heif"], "image/heif"],
  [["psd"], "image/vnd.adobe.photoshop"],
  [["exr"], "image/x-exr"],
  [["hdr"], "image/vnd.radiance"],
  [["dds"], "image/vnd-ms.dds"],
  [["jp2", "j2k", "j2c"], "image/jp2"],
  [["jxl"], "image/jxl"],
  [["qoi"], "image/qoi"],
  [["pbm"], "image/x-portable-bitmap"],
  [["pgm"], "image/x-portable-graymap"],
  [["ppm"], "image/x-portable-pixmap"],
  [["pnm", "pam"], "image/x-portable-anymap"],
  [["xbm"], "image/x-xbitmap"],
  [["xpm"], "image/x-xpixmap"],
  [["raw", "cr2", "cr3", "nef", "nrw", "arw", "srf", "sr2", "orf", "rw2", "pef", "raf", "dng", "rwl", "3fr", "erf", "mos", "mrw", "srw"], "application/octet-stream"],
];

const MIME = new Map<string, string>([...PAGE, ...HOST].flatMap(([exts, mime]) => exts.map((e) => [e, mime] as const)));

/** The 39 extensions that import decodes on the host first, in list order. */
export const HOST_FIRST_EXTS: readonly string[] = HOST.flatMap(([exts]) => exts);

/** All 54 extensions in the picker's order (tif and tiff come before svg). */
export const IMAGE_EXTS: readonly string[] = [
  ...PAGE.slice(0, 8).flatMap(([e]) => e),
  "tif", "tiff", "svg", "svgz",
  ...HOST_FIRST_EXTS.slice(2),
];

const hostFirst = new Set(HOST_FIRST_EXTS);

/**
 * Page formats that this web view turned out not to decode (its build decides, e.g. AVIF): import sends them to
 * the host first like the others.
 */
export function addHostFirstExts(exts: Iterable<string>): void {
  for (const e of exts) if (MIME.has(e)) hostFirst.add(e);
}

/** The extension of a name or extension text: after the last dot, letters and digits only, lower case. */
export function extOf(text: string): string {
  const dot = text.lastIndexOf(".");
  if (dot < 0) return text.toLowerCase();
  const m = /[A-Za-z0-9]+$/.exec(text.slice(dot + 1));
  return (m ? m[0] : text).toLowerCase().replace(/^\.+/, "");
}

export function isEmbeddableImagePath(path: string): boolean {
  const m = /\.([A-Za-z0-9]+)$/.exec(path);
  return !!m && MIME.has(m[1].toLowerCase());
}

export function isEmbeddableImageExt(nameOrExt: string): boolean {
  return MIME.has(extOf(nameOrExt));
}

export function isHostFirstImageExt(nameOrExt: string): boolean {
  return hostFirst.has(extOf(nameOrExt));
}

export function mimeFromExt(nameOrExt: string): string {
  return MIME.get(extOf(nameOrExt)) ?? "application/octet-stream";
}

export function imageFileAcceptAttr(): string {
  return [
    ...IMAGE_EXTS.map((e) => "." + e),
    "image/*", "image/png", "image/jpeg", "image/gif", "image/webp", "image/bmp", "image/avif", "image/tiff",
    "image/svg+xml", "image/heic", "image/heif", "image/jxl",
  ].join(",");
}

/** A dot and the lower-cased trailing extension of a name; ".png" when it has none. */
export function extFromName(name: string): string {
  const m = /\.([A-Za-z0-9]+)$/.exec(name);
  return m ? "." + m[1].toLowerCase() : ".png";
}
