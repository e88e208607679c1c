// Paging through a selected PDF: previous, the page out of the page count, next. The page shown is the node's
// and goes through the editor, so it is saved with the board and undone like any other change.

import type { BoardEditor } from "../../board/editor/BoardEditor";
import type { BoardNode } from "../../board/types";
import { updateNodeProps } from "../../board/ops/selection";
import { nodeScreenRect } from "../../canvas/spatial/handles";
import { clampPdfPage } from "../../canvas/media/pdfFormats";
import { requestNodePdf } from "../../canvas/media/pdfNodes";
import { useT } from "../../settings/messages";
import { useFrameTick } from "../shell/frameTick";
import { PdfTextLayer } from "./PdfTextLayer";
import { type SelectionBarProps, singleSelected, useSelectionBar } from "./useSelectionBar";

const isPdf = (n: BoardNode) => n.type === "pdf";

/** What the bar shows and allows for a node, given its document's state. */
export function pdfBarState(node: BoardNode, doc: ReturnType<typeof requestNodePdf>) {
  const stored = typeof node.props.pageCount === "number" && node.props.pageCount > 0 ? Math.floor(node.props.pageCount) : 0;
  const count = doc?.status === "ready" ? doc.numPages : stored;
  const missing = doc?.status === "error" && doc.code === "missing";
  const page = clampPdfPage(node.props.page ?? 1, count);
  return {
    count,
    page,
    canPrev: !missing && page > 1,
    canNext: !missing && (count === 0 || page < count),
    errorKey: doc?.status !== "error" ? null : missing ? "pdf.errorMissing" : "pdf.errorDecode",
  };
}

export function PdfPlaybackBar(props: SelectionBarProps) {
  const { editor } = props;
  const t = useT();
  const { node, exiting, root } = useSelectionBar(props, isPdf);
  if (!node) return null;
  const s = pdfBarState(node, requestNodePdf(node));
  const go = (to: number) => {
    const next = clampPdfPage(to, s.count);
    if (next !== node.props.page) updateNodeProps(editor, node.id, { page: next });
  };
  const cls = `nookpane-pdf-bar${props.dimmed ? " is-dimmed" : ""}${exiting ? " is-exiting" : ""}`;
  return (
    <div ref={root} className={cls} role="toolbar" aria-label={t("outline.type.pdf")} onPointerDown={(e) => e.stopPropagation()}>
      <button type="button" className="nookpane-sel-btn" data-pdf-prev="" title={t("pdf.prevPage")} aria-label={t("pdf.prevPage")} disabled={!s.canPrev} onClick={() => go(s.page - 1)}>
        ⏴
      </button>
      <span className="nookpane-pdf-page">
        {s.page} / {s.count > 0 ? s.count : "–"}
      </span>
      <button type="button" className="nookpane-sel-btn" data-pdf-next="" title={t("pdf.nextPage")} aria-label={t("pdf.nextPage")} disabled={!s.canNext} onClick={() => go(s.page + 1)}>
        ⏵
      </button>
      {s.errorKey ? <span className="nookpane-pdf-status">{t(s.errorKey)}</span> : null}
    </div>
  );
}

/** The text layer of the one selected PDF, over its unrotated place on the screen while the floating chrome shows. */
export function SelectedPdfText(props: { editor: BoardEditor; shown: boolean }) {
  const { editor } = props;
  useFrameTick(editor);
  const node = props.shown ? singleSelected(editor, isPdf) : null;
  const rect = node ? nodeScreenRect(node, editor.getMeta().viewport) : null;
  return <PdfTextLayer node={node} screenRect={rect} rotation={node?.rotation ?? 0} />;
}
