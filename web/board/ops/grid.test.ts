import { expect, test } from "vitest";
import { BoardEditor } from "../editor/BoardEditor";
import { addConnector } from "./connectors";
import { addSticky } from "./create";
import { arrangeInGrid, layoutGrid, moveNodeTo } from "./grid";

const boxes = (n: number, width = 100, height = 50) => Array.from({ length: n }, () => ({ width, height }));

test.each([
  ["no items", boxes(0), 0, 0, "topLeft", []],
  ["one item, corner on the point", boxes(1), 10, 20, "topLeft", [{ x: 10, y: 20 }]],
  ["one item, middle on the point", boxes(1), 10, 20, "center", [{ x: -40, y: -5 }]],
  // 3 columns, 2 rows: the fourth item starts the second row 50 + 16 lower.
  ["five items from the origin", boxes(5), 0, 0, "topLeft", [{ x: 0, y: 0 }, { x: 116, y: 0 }, { x: 232, y: 0 }, { x: 0, y: 66 }, { x: 116, y: 66 }]],
  ["two items centred: 216 × 50 around the point", boxes(2), 0, 0, "center", [{ x: -108, y: -25 }, { x: 8, y: -25 }]],
  // Columns as wide as their widest item, rows as high as their highest; the small item sits in its cell's middle.
  ["mixed sizes", [{ width: 200, height: 100 }, { width: 50, height: 20 }, { width: 100, height: 60 }], 0, 0, "topLeft",
    [{ x: 0, y: 0 }, { x: 216, y: 40 }, { x: 50, y: 116 }]],
] as const)("%s", (_what, sizes, x, y, anchor, want) => {
  expect(layoutGrid(sizes, x, y, 16, anchor)).toEqual(want);
});

test("nodes move by their top-left corner into their cells; a connector is not placed this way", () => {
  const editor = new BoardEditor();
  const a = addSticky(editor, 500, 500);
  const b = addSticky(editor, -300, 40);
  const line = addConnector(editor, 500, 500, 600, 600);
  const before = { ...editor.getNode(line)! };
  arrangeInGrid(editor, [a, b], { x: 0, y: 0 }, "topLeft");
  moveNodeTo(editor, line, 0, 0);
  expect([editor.getNode(a)!.x, editor.getNode(a)!.y]).toEqual([0, 0]);
  expect([editor.getNode(b)!.x, editor.getNode(b)!.y]).toEqual([editor.getNode(a)!.width + 16, 0]);
  expect([editor.getNode(line)!.x, editor.getNode(line)!.y]).toEqual([before.x, before.y]);
});
