import { expect, test } from "vitest";
import type { BoardNode } from "../../board/types";
import type { PdfDocEntry } from "../../canvas/media/pdfCache";
import { pdfBarState } from "./PdfPlaybackBar";

const node = (props: Record<string, unknown>): BoardNode => ({ id: "p", type: "pdf", x: 0, y: 0, width: 10, height: 10, rotation: 0, zIndex: 0, props });
const doc = (status: PdfDocEntry["status"], numPages = 0, code?: PdfDocEntry["code"]): PdfDocEntry => ({ status, numPages, firstPageWidth: 0, firstPageHeight: 0, code });

test.each([
  ["page 5 of a 2-page document shows page 2 with next disabled", { page: 5 }, doc("ready", 2), { page: 2, count: 2, canPrev: true, canNext: false, errorKey: null }],
  ["page 1 cannot go back", {}, doc("ready", 3), { page: 1, count: 3, canPrev: false, canNext: true, errorKey: null }],
  ["while loading, the stored page count serves", { page: 2, pageCount: 4 }, doc("loading"), { page: 2, count: 4, canPrev: true, canNext: true, errorKey: null }],
  ["an unknown count leaves next open", { page: 7 }, doc("loading"), { page: 7, count: 0, canPrev: true, canNext: true, errorKey: null }],
  ["a missing file allows neither way", { page: 2, pageCount: 3 }, doc("error", 0, "missing"), { page: 2, count: 3, canPrev: false, canNext: false, errorKey: "pdf.errorMissing" }],
  ["a locked document reads as one that cannot be opened", { pageCount: 3 }, doc("error", 0, "password"), { page: 1, count: 3, canPrev: false, canNext: true, errorKey: "pdf.errorDecode" }],
])("%s", (_, props, entry, want) => {
  expect(pdfBarState(node(props), entry)).toEqual(want);
});
