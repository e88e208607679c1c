import { defaultSizeLimits, type KindModule } from "./kind";

export const drawingKind: KindModule<"drawing"> = {
  type: "drawing",
  idPrefix: "drawing",
  rotatable: true,
  absent: {},
  sizeLimits: defaultSizeLimits,
};
