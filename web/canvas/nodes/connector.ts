// Connectors: the routed path with its dashes, hops over crossed connectors and end caps, drawn relative to
// the node's box. Labels are not drawn yet.

import { Container, Graphics } from "pixi.js";
import type { BoardNode, Point } from "../../board/types";
import { hexOr } from "../colors";
import { capShapes } from "../connectorCaps";
import { applyLineJumps, dashPattern, dashPolyline, nodeConnectorPath } from "../../board/connectorPath";
import { resolveColor, themeTextColor } from "../contentColors";
import { type BuildContext, num } from "./common";
import type { NodeKindView } from "./kind";

function drawCaps(g: Graphics, name: unknown, tip: Point, from: Point, width: number, color: number): void {
  const a = Math.atan2(tip.y - from.y, tip.x - from.x);
  for (const s of capShapes(name, tip, a, width)) {
    if (s.kind === "line") {
      g.moveTo(s.points[0].x, s.points[0].y);
      for (const p of s.points.slice(1)) g.lineTo(p.x, p.y);
      g.stroke({ width: s.stroke, color, cap: "round", join: "round" });
    } else if (s.kind === "curves") {
      g.moveTo(s.from.x, s.from.y);
      for (const [c, to] of s.curves) g.quadraticCurveTo(c.x, c.y, to.x, to.y);
      g.stroke({ width: s.stroke, color, cap: "round", join: "round" });
    } else if (s.kind === "polygon") {
      g.poly(s.points.flatMap((p) => [p.x, p.y]));
      if (s.fill) g.fill({ color });
      else g.stroke({ width: s.stroke, color, join: "round" });
    } else {
      g.circle(s.centre.x, s.centre.y, s.radius);
      if (s.fill) g.fill({ color });
      else g.stroke({ width: s.stroke, color });
    }
  }
}

function build(node: BoardNode, root: Container, _body: Container | null, ctx: BuildContext): void {
  const p = node.props;
  let path = nodeConnectorPath(node);
  if (path.length < 2) return;
  if (p.lineJump === true) {
    const others = ctx.allNodes.filter((n) => n.type === "connector" && n.id !== node.id).map(nodeConnectorPath);
    path = applyLineJumps(path, others);
  }
  const local = path.map((q) => ({ x: q.x - node.x, y: q.y - node.y }));
  const width = Math.max(0.5, num(p.strokeWidth, 2));
  const color = hexOr(resolveColor(p.strokeSlot, p.stroke, themeTextColor()), 0x1a1a1a);
  const g = new Graphics();
  g.label = "nookpane-connector";
  const pattern = dashPattern(p.dash, width);
  for (const run of pattern ? dashPolyline(local, pattern) : [local]) {
    g.moveTo(run[0].x, run[0].y);
    for (const q of run.slice(1)) g.lineTo(q.x, q.y);
  }
  g.stroke({ width, color, cap: "round", join: "round" });
  drawCaps(g, p.startCap ?? "none", local[0], local[1], width, color);
  drawCaps(g, p.endCap ?? "filledArrow", local[local.length - 1], local[local.length - 2], width, color);
  root.addChild(g);
}

export const connectorView: NodeKindView = { hasBody: false, buildFull: build };
