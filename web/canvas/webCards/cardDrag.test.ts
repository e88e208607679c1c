import { describe, expect, it } from "vitest";
import { BoardEditor } from "../../board";
import { addWeb } from "../../board/ops/create";
import { startCardDrag } from "./cardDrag";

describe("dragging a web card", () => {
  const setup = () => {
    const editor = new BoardEditor();
    editor.setViewport({ x: 0, y: 0, zoom: 2 });
    const id = addWeb(editor, 10, 10, { mode: "remote", url: "https://a.example/", width: 300, height: 200 });
    return { editor, id, box: () => { const n = editor.getNode(id)!; return [n.x, n.y, n.width, n.height]; } };
  };

  it("moves by the pointer over the board's zoom in one undo step, snapping the top-right corner with the grid", () => {
    const { editor, id, box } = setup();
    const drag = startCardDrag(editor, id, "move", 100, 100, 20)!;
    drag.move(150, 130, false);
    expect(box()).toEqual([35, 25, 300, 200]);
    drag.move(150, 130, true);
    expect(box()).toEqual([40, 20, 300, 200]);
    drag.end();
    expect(editor.getSelection()).toEqual([id]);
    editor.undo();
    expect(box()).toEqual([10, 10, 300, 200]);
  });

  it("resizes from the corner to at least 240 × 160, and a cancel puts it back", () => {
    const { editor, id, box } = setup();
    const drag = startCardDrag(editor, id, "resize", 0, 0, 20)!;
    drag.move(-400, -400, false);
    expect(box()).toEqual([10, 10, 240, 160]);
    drag.move(100, 40, false);
    expect(box()).toEqual([10, 10, 350, 220]);
    drag.cancel();
    expect(box()).toEqual([10, 10, 300, 200]);
  });
});
