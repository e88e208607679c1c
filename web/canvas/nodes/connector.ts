// Connectors. Routed paths, caps, dashes, jumps and labels belong to the connector graphics; this draws the
// line through its ends and bend points so every board shows its connections.

import { Container, Graphics } from "pixi.js";
import { connectorPoints } from "../../board/kinds/connector";
import type { BoardNode } from "../../board/types";
import { hexOr } from "../colors";
import { resolveColor, themeTextColor } from "../contentColors";
import { type BuildContext, num } from "./common";
import type { NodeKindView } from "./kind";

function build(node: BoardNode, root: Container, _body: Container | null, _ctx: BuildContext): void {
  const p = node.props;
  const pts = connectorPoints(node).map((q) => ({ x: q.x - node.x, y: q.y - node.y }));
  if (pts.length < 2) return;
  const g = new Graphics();
  g.label = "nookpane-connector";
  g.moveTo(pts[0].x, pts[0].y);
  for (const q of pts.slice(1)) g.lineTo(q.x, q.y);
  g.stroke({ width: Math.max(1, num(p.strokeWidth, 2)), color: hexOr(resolveColor(p.strokeSlot, p.stroke, themeTextColor()), 0x1a1a1a), cap: "round", join: "round" });
  root.addChild(g);
}

export const connectorView: NodeKindView = { hasBody: false, buildFull: build };
