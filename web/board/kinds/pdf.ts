import type { PdfProps } from "../types";
import { pixelSize } from "./image";
import { defaultSizeLimits, type KindModule } from "./kind";
import { candidatePaths } from "./paths";

export const pdfKind: KindModule<"pdf"> = {
  type: "pdf",
  idPrefix: "pdf",
  rotatable: true,
  absent: { page: 1 },
  sizeLimits: defaultSizeLimits,
};

export interface PdfOptions {
  srcPath?: string;
  srcPaths?: string[];
  pixelWidth?: number;
  pixelHeight?: number;
  pageCount?: number;
  name?: string;
}

export function newPdfProps(assetId: string, mimeType: string, opts: PdfOptions = {}): PdfProps {
  const props: PdfProps = { assetId, mimeType, ...pixelSize(opts), page: 1 };
  if (opts.srcPath) props.srcPath = opts.srcPath;
  const paths = candidatePaths(opts.srcPath, opts.srcPaths);
  if (paths.length) props.srcPaths = paths;
  if (typeof opts.pageCount === "number" && Number.isFinite(opts.pageCount) && opts.pageCount > 0) {
    props.pageCount = opts.pageCount;
  }
  if (opts.name) props.name = opts.name;
  return props;
}
