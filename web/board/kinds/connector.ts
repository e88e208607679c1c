import { defaultSizeLimits, type KindModule } from "./kind";

export const connectorKind: KindModule<"connector"> = {
  type: "connector",
  idPrefix: "conn",
  rotatable: false,
  absent: { opacity: 1, fontSize: 14 },
  // Connectors are sized by their ends; resizing never applies to them.
  sizeLimits: defaultSizeLimits,
};
