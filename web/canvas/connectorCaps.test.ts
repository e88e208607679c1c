import { describe, expect, it } from "vitest";
import { capShapes } from "./connectorCaps";

const P = (x: number, y: number) => ({ x, y });

describe("connector caps", () => {
  it("reads old cap names and draws nothing for unknown ones", () => {
    const tri = capShapes("triangle", P(0, 0), 0, 2);
    expect(tri).toEqual(capShapes("filledArrow", P(0, 0), 0, 2));
    expect(tri[0]).toMatchObject({ kind: "polygon", fill: true });
    expect(capShapes("wobble", P(0, 0), 0, 2)).toEqual([]);
    expect(capShapes("none", P(0, 0), 0, 2)).toEqual([]);
    expect(capShapes("erdZeroOrOne", P(0, 0), 0, 2).map((s) => s.kind)).toEqual(["line", "line", "line", "line", "circle"]);
  });

  it("a filled arrow of width 2 is 9 long and 8.1 wide behind its tip", () => {
    const [arrow] = capShapes("filledArrow", P(100, 0), 0, 2);
    if (arrow.kind !== "polygon") throw new Error(arrow.kind);
    expect(arrow.points.map((p) => [Math.round(p.x * 100) / 100, Math.round(p.y * 100) / 100])).toEqual([[100, 0], [91, 4.05], [91, -4.05]]);
  });
});
