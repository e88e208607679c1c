import type { PdfProps, SourceFileFields } from "../types";
import { pixelSize, positive } from "./image";
import { assetsIn, defaultSizeLimits, type KindModule, noTextEdit } from "./kind";
import { sourcePathProps } from "./paths";

export const pdfKind: KindModule<"pdf"> = {
  type: "pdf",
  idPrefix: "pdf",
  rotatable: true,
  answerNote: null,
  hasText: false,
  textEdit: noTextEdit,
  kanban: null,
  toolbarSections: { text: null, appearance: { fill: false, border: false, opacity: false, media: false }, content: false, arrange: true, common: true },
  zBand: "node",
  assetIds: assetsIn("assetId"),
  absent: { page: 1 },
  sizeLimits: defaultSizeLimits,
};

export interface PdfOptions extends SourceFileFields {
  pageCount?: number;
  name?: string;
}

export function newPdfProps(assetId: string, mimeType: string, opts: PdfOptions = {}): PdfProps {
  const props: PdfProps = { assetId, mimeType, ...pixelSize(opts), page: 1, ...sourcePathProps(opts) };
  if (positive(opts.pageCount)) props.pageCount = opts.pageCount;
  if (opts.name) props.name = opts.name;
  return props;
}
