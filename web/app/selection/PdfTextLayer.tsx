// The selected PDF page's text as transparent, selectable spans laid over the page image, so the text of a page
// can be selected and copied.

import { useEffect, useState } from "react";
import type { BoardNode } from "../../board/types";
import type { ScreenRect } from "../../canvas/overlays";
import { onPdfChange, pdfPageSize, pdfPageText } from "../../canvas/media/pdfCache";
import type { PdfTextItem } from "../../canvas/media/pdfEngine";
import { nodePdfAsset, requestNodePdf } from "../../canvas/media/pdfNodes";

export interface PdfTextLayerProps {
  node: BoardNode | null;
  /** The node's unrotated rectangle on the screen. */
  screenRect: ScreenRect | null;
  rotation: number;
}

/** Below this fit the text would be too small to pick out. */
const MIN_FIT = 0.12;

interface Placed {
  box: { left: number; top: number; width: number; height: number };
  spans: { str: string; left: number; top: number; width: number; height: number; fontSize: number }[];
}

/**
 * The page image (`page` pixels, twice the page's points) fitted and centred in `rect`, with each text item's box
 * turned from page user space (origin bottom left) into it; null when the fit is below the smallest readable.
 */
export function placePdfText(items: readonly PdfTextItem[], page: { width: number; height: number }, rect: ScreenRect): Placed | null {
  if (page.width <= 0 || page.height <= 0) return null;
  const u = Math.min(rect.w / page.width, rect.h / page.height);
  if (!(u >= MIN_FIT)) return null;
  const width = page.width * u;
  const height = page.height * u;
  const pageHeightPt = page.height / 2;
  return {
    box: { left: rect.x + (rect.w - width) / 2, top: rect.y + (rect.h - height) / 2, width, height },
    spans: items.map((it) => ({
      str: it.str,
      left: it.x * 2 * u,
      top: (pageHeightPt - it.y - it.height) * 2 * u,
      width: it.width * 2 * u,
      height: it.height * 2 * u,
      fontSize: Math.max(1, it.fontSize * 2 * u),
    })),
  };
}

export function PdfTextLayer(props: PdfTextLayerProps) {
  const { node, screenRect } = props;
  const doc = node ? requestNodePdf(node) : null;
  const assetId = node ? nodePdfAsset(node) : "";
  const pageNo = node?.props.page ?? 1;
  const ready = doc?.status === "ready";
  const [text, setText] = useState<{ key: string; items: PdfTextItem[] } | null>(null);
  // The page's raster may arrive after its text: a change of the cache renders the layer again.
  const [, setCacheRev] = useState(0);
  useEffect(() => (node ? onPdfChange(() => setCacheRev((r) => r + 1)) : undefined), [node?.id]);
  const key = `${assetId}#${String(pageNo)}`;
  useEffect(() => {
    if (!ready || !assetId) return;
    let live = true;
    void pdfPageText(assetId, pageNo)?.then((items) => {
      if (live) setText(items ? { key, items } : null);
    });
    return () => {
      live = false;
    };
  }, [ready, assetId, key]);

  const page = ready ? pdfPageSize(assetId, pageNo) : null;
  const items = text?.key === key ? text.items : null;
  if (!node || !screenRect || !page || !items?.length) return null;
  const placed = placePdfText(items, page, screenRect);
  if (!placed) return null;
  const { box } = placed;
  // Turned about the node's middle, which is the fitted page's middle too.
  const style = { left: box.left, top: box.top, width: box.width, height: box.height, transform: props.rotation ? `rotate(${props.rotation}deg)` : undefined };
  return (
    // A press on the text selects it rather than reaching the canvas, which would start moving the node.
    <div className="nookpane-pdf-text" style={style} onPointerDown={(e) => e.stopPropagation()}>
      {placed.spans.map((s, i) => (
        <span key={i} style={{ left: s.left, top: s.top, width: s.width, height: s.height, fontSize: s.fontSize, lineHeight: `${s.height}px` }}>
          {s.str}
        </span>
      ))}
    </div>
  );
}
