import { finiteOr } from "../geometry";
import type { WebProps } from "../types";
import { assetsIn, defaultSizeLimits, type KindModule, noTextEdit } from "./kind";

export const WEB_SIZE = { width: 820, height: 620 };
export const WEB_ZOOM_VERSION = 2;

export const webKind: KindModule<"web"> = {
  type: "web",
  idPrefix: "web",
  rotatable: true,
  answerNote: null,
  hasText: false,
  textEdit: noTextEdit,
  kanban: null,
  toolbarSections: { text: null, appearance: { fill: false, border: false, opacity: false, media: false }, content: false, arrange: true, common: true },
  zBand: "node",
  assetIds: (node) => (node.props?.mode === "local" ? assetsIn("assetId")(node) : []),
  absent: {},
  sizeLimits: defaultSizeLimits,
};

export interface WebOptions extends Pick<WebProps, "mode" | "url" | "title" | "assetId" | "zoom"> {
  width?: number;
  height?: number;
}

/** The host part of an address: no scheme, nothing from the first "/" on. */
export function webTitleFromUrl(url: string): string {
  const host = url.replace(/^https?:\/\//i, "").split("/")[0] ?? "";
  return host || "Web";
}

/** The zoom a card is shown at: only cards saved with the current zoom scheme keep theirs. */
export function effectiveWebZoom(props: WebProps): number {
  if (props.zoomVersion !== WEB_ZOOM_VERSION) return 1;
  const z = finiteOr(props.zoom, 1);
  return Math.min(1.6, Math.max(0.35, z));
}

export function newWebProps(opts: WebOptions): WebProps {
  const mode = opts.mode === "local" ? "local" : "remote";
  const url = mode === "remote" ? (opts.url ?? "") : "";
  const title = opts.title || (mode === "remote" ? webTitleFromUrl(url) : "Local page");
  const props: WebProps = {
    mode,
    url,
    title,
    zoom: finiteOr(opts.zoom, 1),
    zoomVersion: WEB_ZOOM_VERSION,
  };
  if (mode === "local" && opts.assetId) props.assetId = opts.assetId;
  if (mode === "remote" && url) {
    props.history = [url];
    props.historyIndex = 0;
  }
  return props;
}
