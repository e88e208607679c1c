import { expect, test } from "vitest";
import type { BoardNode } from "../../board/types";
import type { PdfDocEntry } from "../../canvas/media/pdfCache";
import { pdfBarState } from "./PdfPlaybackBar";
import { placePdfText } from "./PdfTextLayer";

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

test.each([
  // A4 page image (1190 × 1683) in a 453 × 640 node: fit 0.38, one 24-point line at (72, 700).
  ["fitted on a node of the page's shape", { x: 10, y: 20, w: 453, h: 640 }, { left: 10.237, width: 452.525 }],
  ["centred across a wide node", { x: 0, y: 0, w: 1000, h: 640 }, { left: 273.737, width: 452.525 }],
])("the text layer %s", (_, rect, want) => {
  const items = [{ str: "Page one", x: 72, y: 700, width: 102.7, height: 24, fontSize: 24 }];
  const placed = placePdfText(items, { width: 1190, height: 1683 }, rect)!;
  const u = 640 / 1683;
  expect(placed.box.left).toBeCloseTo(want.left, 3);
  expect(placed.box.width).toBeCloseTo(want.width, 3);
  expect(placed.box.top).toBeCloseTo(rect.y, 6);
  const s = placed.spans[0];
  expect([s.left, s.top, s.width, s.height, s.fontSize].map((v) => +v.toFixed(3))).toEqual(
    [72 * 2 * u, (841.5 - 700 - 24) * 2 * u, 102.7 * 2 * u, 24 * 2 * u, 24 * 2 * u].map((v) => +v.toFixed(3)),
  );
});

test("a node zoomed out below a fit of 0.12 shows no text layer", () => {
  const items = [{ str: "x", x: 0, y: 0, width: 1, height: 1, fontSize: 1 }];
  expect(placePdfText(items, { width: 1190, height: 1683 }, { x: 0, y: 0, w: 142, h: 201 })).toBeNull();
  expect(placePdfText(items, { width: 1190, height: 1683 }, { x: 0, y: 0, w: 143, h: 202 })).not.toBeNull();
});
