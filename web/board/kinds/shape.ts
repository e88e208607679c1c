import { currentContentPalette } from "../palette";
import { normalizeShapeKind, shapeHasText } from "../shapes";
import type { ShapeProps } from "../types";
import { defaultSizeLimits, type KindModule, noAssets, PLAIN_TEXT_EDIT, TEXT_STYLE_ABSENT } from "./kind";

export const shapeKind: KindModule<"shape"> = {
  type: "shape",
  idPrefix: "shape",
  rotatable: true,
  answerNote: null,
  hasText: false,
  textEdit: (node) => (shapeHasText(String(node.props?.kind ?? "")) ? PLAIN_TEXT_EDIT : null),
  kanban: null,
  toolbarSections: { text: "rich", appearance: { fill: true, border: true, opacity: true, media: false }, content: true, arrange: true, common: true },
  zBand: "node",
  assetIds: noAssets,
  absent: { kind: "rect", strokeWidth: 2, opacity: 1, text: "", ...TEXT_STYLE_ABSENT },
  sizeLimits: defaultSizeLimits,
};

export function newShapeProps(kind: unknown): ShapeProps {
  const k = normalizeShapeKind(kind);
  const palette = currentContentPalette();
  const props: ShapeProps = {
    kind: k,
    fill: palette.shapeFill,
    fillSlot: "role:shapeFill",
    stroke: palette.shapeStroke,
    strokeSlot: "role:shapeStroke",
  };
  if (shapeHasText(k)) {
    props.text = "";
    props.fontSize = 16;
    props.textAlign = "center";
    props.verticalAlign = "middle";
    props.color = palette.text;
  }
  return props;
}
